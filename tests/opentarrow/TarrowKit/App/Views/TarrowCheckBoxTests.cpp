/*
 * Renders a check box on a small themed card and judges it by the pixels that come out. A table of
 * colour sets feeds a helper that builds the card, grabs it as an image and returns it with the
 * box's position; the test then samples single pixels at offsets from that position. Colours are
 * compared by lightness for contrast and by channel for identity, so no reference images are
 * needed.
 */
#include "TarrowKit/App/Views/Controls/TarrowCheckBox.h"

#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A card of one colour holding one check box, as a window's theme paints it.
struct Surface {
    const char* name;
    QColor card;
    QColor text;
    QColor highlight;
    QColor highlightedText;
    // A tint of the window's own (the setup's accent), or none for the palette's highlight.
    QColor tint;
    // Reaches the control only together with a valid tint; on its own it has no effect.
    QColor mark;
};

// The first two rows leave tint and mark as default QColors, which are invalid, so the box keeps
// its palette colours there.
const Surface surfaces[] = {
    {"light", QColor(0xFF, 0xFF, 0xFF), QColor(0, 0, 0, 217), QColor(0x00, 0x7A, 0xFF), Qt::white, {}, {}},
    {"dark", QColor(0x2A, 0x2A, 0x2A), QColor(255, 255, 255, 217), QColor(0x0A, 0x84, 0xFF), Qt::white, {}, {}},
    {"setup, in its accent", QColor(0x0A, 0x1B, 0x23), QColor(0xE8, 0xF3, 0xF5), QColor(0x0A, 0x84, 0xFF), Qt::white,
     QColor(0x51, 0xAC, 0xF8), QColor(0x07, 0x14, 0x1B)},
};

struct Drawn {
    QImage image;
    // In the card's coordinates, so it indexes the image directly as long as the device pixel
    // ratio is 1.
    QRect box;
};

Drawn draw(const Surface& surface, bool checked, bool enabled)
{
    QWidget card;
    QPalette palette = card.palette();
    palette.setColor(QPalette::Window, surface.card);
    // The disabled group gets the same colours as the others, so any dimming seen in the test
    // comes from the control and not from this palette.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, surface.text);
        palette.setColor(group, QPalette::Highlight, surface.highlight);
        palette.setColor(group, QPalette::HighlightedText, surface.highlightedText);
    }
    card.setPalette(palette);
    card.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&card);
    auto* box = new TarrowCheckBox(QStringLiteral("Launch at login"), &card);
    if (surface.tint.isValid()) {
        box->setTint(surface.tint, surface.mark);
    }
    box->setChecked(checked);
    box->setEnabled(enabled);
    layout->addWidget(box);
    card.resize(220, 60);
    // Showing the card runs the layout, which must happen before the box's rectangle is read and
    // mapped.
    card.show();
    const QRectF inBox = box->boxRect();
    return {card.grab().toImage(), QRect(box->mapTo(&card, inBox.topLeft().toPoint()), inBox.size().toSize())};
}

// HSL lightness runs from 0 to 255: white (255) against 0x007AFF (127) gives 128.
int lightnessApart(const QColor& a, const QColor& b)
{
    return std::abs(a.lightness() - b.lightness());
}

// Leaves 10 steps per channel for rendering differences: a red of 81 accepts 71 to 91.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 10 && std::abs(a.green() - b.green()) <= 10
           && std::abs(a.blue() - b.blue()) <= 10;
}

// The unchecked box must read as a box on its card, light or dark: its outline stands clearly
// apart from the card's fill, also (dimmed) when disabled; checked, it is filled with its tint
// and its mark stands out of that.
TEST(TarrowCheckBox, TheBoxStandsOutOfItsCardCheckedOrNotInEachScheme)
{
    for (const Surface& surface : surfaces) {
        const Drawn unchecked = draw(surface, false, true);
        // Taken near the top edge, right of the box; the next check confirms the pixel is bare
        // card, since the contrasts below are measured against it.
        const QColor card = unchecked.image.pixelColor(unchecked.box.right() + 40, 2);
        EXPECT_TRUE(near(card, surface.card)) << surface.name;
        // Middle of the left edge, away from the corners. On the white card, the outline's
        // lightness may be at most 195.
        const QColor outline = unchecked.image.pixelColor(unchecked.box.left(), unchecked.box.center().y());
        EXPECT_GE(lightnessApart(outline, card), 60) << surface.name << ": the unchecked box's outline";

        const Drawn disabled = draw(surface, false, false);
        const QColor dimmed = disabled.image.pixelColor(disabled.box.left(), disabled.box.center().y());
        EXPECT_GE(lightnessApart(dimmed, card), 25) << surface.name << ": a disabled box still shows";
        EXPECT_LT(lightnessApart(dimmed, card), lightnessApart(outline, card)) << surface.name << ": dimmed";

        const Drawn checked = draw(surface, true, true);
        const QColor tint = surface.tint.isValid() ? surface.tint : surface.highlight;
        // Has to miss the check mark, while the sample at 6, 9 has to hit it; both offsets depend
        // on the control's drawing and move with it.
        const QColor fill = checked.image.pixelColor(checked.box.left() + 11, checked.box.top() + 11);
        EXPECT_TRUE(near(fill, tint)) << surface.name << ": filled with " << tint.name().toStdString() << ", not "
                                      << fill.name().toStdString();
        const QColor mark = checked.image.pixelColor(checked.box.left() + 6, checked.box.top() + 9);
        EXPECT_GE(lightnessApart(mark, fill), 60) << surface.name << ": the check mark";
    }
}

} // namespace
