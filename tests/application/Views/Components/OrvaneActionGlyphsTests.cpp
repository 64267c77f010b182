/*
 * Checks a small badge that shows which actions have a result, through its accessible name, its
 * fixed size and the pixels it paints. The names are read as a screen reader would get them, and
 * the drawing is judged by counting painted pixels, with no reference image to compare.
 */
#include "Views/Components/OrvaneActionGlyphs.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QString spokenName(QWidget& widget)
{
    // A widget without an accessible interface gives an empty name, so the comparison fails with a
    // message and the test does not crash.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// How many pixels of the badge differ from its background.
int paintedPixels(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory; without this fill the alpha count would include
    // random pixels.
    image.fill(Qt::transparent);
    widget.render(&image);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

TEST(OrvaneActionGlyphs, NamesTheResultsInCaseOrderInAFrameThatNeverChanges)
{
    struct Case {
        // A set has no insertion order, so the first row, written with translate first, shows that
        // the label's order does not come from the caller.
        std::set<OrvaneAction> actions;
        const char* label;
    };
    const Case cases[] = {
        {{OrvaneAction::translate, OrvaneAction::summarize}, "Summary and Translation"},
        {{OrvaneAction::translate}, "Translation"},
        {{OrvaneAction::summarize}, "Summary"},
        {{}, "No generated result"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        OrvaneActionGlyphs glyphs(item.actions);
        EXPECT_EQ(spokenName(glyphs), QString(item.label));
        EXPECT_EQ(glyphs.size(), QSize(22, 20));
    }
}

TEST(OrvaneActionGlyphs, DrawsOurOwnSymbolsAndADotForNone)
{
    OrvaneActionGlyphs none({});
    // These stop the test early if a symbol is absent, before the pixel counts below could fail
    // for a less obvious reason.
    ASSERT_TRUE(TarrowSymbolImage::hasSymbol("text.alignleft"));
    ASSERT_TRUE(TarrowSymbolImage::hasSymbol("character.bubble"));
    EXPECT_EQ(OrvaneActionGlyphs::symbolName(OrvaneAction::translate), "character.bubble");
    EXPECT_EQ(OrvaneActionGlyphs::symbolName(OrvaneAction::summarize), "text.alignleft");

    // The dot serves as the measure for the other badges: if it paints 10 pixels, a symbol badge
    // must paint more than 30. Its own bounds rule out an empty badge and a filled one, as the
    // frame has 440 pixels.
    const int dot = paintedPixels(none);
    OrvaneActionGlyphs one({OrvaneAction::translate});
    OrvaneActionGlyphs both({OrvaneAction::summarize, OrvaneAction::translate});
    EXPECT_GT(dot, 4);
    EXPECT_LT(dot, 30);
    EXPECT_GT(paintedPixels(one), dot * 3);
    EXPECT_GT(paintedPixels(both), dot * 3);
}
