#include "Views/Result/TranslationOriginalDisclosure.h"

#include "../ViewContextFixture.h"

#include <QAccessibleInterface>
#include "../ViewInput.h"
#include <QTextBrowser>
#include <QTextBlock>
#include <QGraphicsOpacityEffect>
#include <QScrollBar>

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

TEST(TranslationOriginalDisclosure, TheTextFadesInMovingDownFromTheTopEdge)
{
    ViewContextFixture fixture;
    std::string text;
    for (int line = 0; line < 30; ++line) {
        text += "A line of the original text\n";
    }
    TranslationOriginalDisclosure disclosure(fixture.context, text);
    disclosure.resize(320, 200);
    disclosure.show();
    click(disclosure.header());
    fixture.advance(0.03);
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(disclosure.textView()->graphicsEffect());
    ASSERT_NE(opacity, nullptr);
    const int height = disclosure.textView()->height();
    ASSERT_GT(height, 0);
    ASSERT_LT(height, TranslationOriginalDisclosure::maximumTextHeight);
    EXPECT_TRUE(opacity->isEnabled());
    EXPECT_NEAR(opacity->opacity(), double(height) / TranslationOriginalDisclosure::maximumTextHeight, 0.02);
    // The first lines' bottom shows: what is above the visible part is still to come down.
    EXPECT_EQ(disclosure.textView()->verticalScrollBar()->value(),
              TranslationOriginalDisclosure::maximumTextHeight - height);

    fixture.advance(0.25);
    EXPECT_FALSE(opacity->isEnabled());
    EXPECT_EQ(disclosure.textView()->verticalScrollBar()->value(), 0);
}
