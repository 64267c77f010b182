#include "Views/Result/TranslationOriginalDisclosure.h"

#include "../ViewContextFixture.h"

#include <QAccessibleInterface>
#include "../ViewInput.h"
#include <QTextBrowser>
#include <QTextBlock>

#include <gtest/gtest.h>

TEST(TranslationOriginalDisclosure, OpensIntoTheVerbatimTextAtMostNinetySixPointsHigh)
{
    ViewContextFixture fixture;
    std::string text = "مرحبا <b>not bold</b>\n";
    for (int line = 0; line < 30; ++line) {
        text += "سطر من النص الأصلي\n";
    }
    TranslationOriginalDisclosure disclosure(fixture.context, text);
    disclosure.resize(320, 200);
    disclosure.show();
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(disclosure.header());
    EXPECT_EQ(header->text(QAccessible::Name), "Original text");
    EXPECT_EQ(header->text(QAccessible::Value), "Collapsed");
    EXPECT_FALSE(disclosure.textView()->isVisible());

    click(disclosure.header());
    fixture.advance(0.25);
    EXPECT_TRUE(disclosure.isExpanded());
    EXPECT_EQ(header->text(QAccessible::Value), "Expanded");
    EXPECT_TRUE(disclosure.textView()->isVisible());
    EXPECT_EQ(disclosure.textView()->height(), TranslationOriginalDisclosure::maximumTextHeight);
    EXPECT_EQ(disclosure.textView()->toPlainText().toStdString(), text);
    const QTextBlock first = disclosure.textView()->document()->firstBlock();
    EXPECT_EQ(first.blockFormat().layoutDirection(), Qt::RightToLeft); // from the first letter, for every line
    EXPECT_EQ(disclosure.textView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(disclosure.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);

    pressKey(disclosure.header(), Qt::Key_Space);
    fixture.advance(0.25);
    EXPECT_FALSE(disclosure.isExpanded());
    EXPECT_FALSE(disclosure.textView()->isVisible());
}
