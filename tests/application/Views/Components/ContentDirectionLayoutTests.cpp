/*
 * Checks that the first letter of a text sets one writing direction, and that `apply` gives it to
 * every block of a document, even to blocks that would choose another by themselves.
 */
#include "Views/Components/ContentDirectionLayout.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

TEST(ContentDirectionLayout, TheFirstLetterOfTheWholeTextDecides)
{
    struct Case {
        const char* text;
        ContentWritingDirection direction;
    };
    // Digits, punctuation and Markdown marks are passed over: the row starting with 2024 turns
    // right-to-left at its first Hebrew letter. Without any letter the result is left-to-right.
    const Case cases[] = {
        {"", ContentWritingDirection::leftToRight},
        {"12, 3.5 — (!)", ContentWritingDirection::leftToRight},
        {"## مرحبا بالعالم", ContentWritingDirection::rightToLeft},
        {"2024: שלום", ContentWritingDirection::rightToLeft},
        {"Hello مرحبا بالعالم", ContentWritingDirection::leftToRight},
        {"- **ملخص**\n\nEnglish later", ContentWritingDirection::rightToLeft},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.text);
        const ContentDirectionLayout layout(item.text);
        EXPECT_EQ(layout.direction(), item.direction);
        const bool rtl = item.direction == ContentWritingDirection::rightToLeft;
        EXPECT_EQ(layout.layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // Without `AlignAbsolute` Qt mirrors left and right in a right-to-left layout, which would
        // put such text on the left.
        EXPECT_EQ(layout.alignment(), (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    }
}

TEST(ContentDirectionLayout, EveryBlockTakesTheDirectionNotJustThoseOfItsOwnScript)
{
    QTextDocument document;
    document.setPlainText("مرحبا\nEnglish paragraph\n123");
    ContentDirectionLayout(std::string_view("مرحبا")).apply(document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(block.text().toStdString());
        EXPECT_EQ(block.textDirection(), Qt::RightToLeft);
        EXPECT_EQ(block.blockFormat().alignment(), Qt::AlignRight | Qt::AlignAbsolute);
    }
}
