/*
 * Turns a spec into a font by taking the desktop's family first, then applying size and weight.
 * The design overload starts from that result and swaps only the family and style hint.
 */
#include "TarrowKit/App/TarrowFontSpec.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace {

double logicalDotsPerInch()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->logicalDotsPerInch();
    }
    // Without a primary screen, 96 DPI keeps the size conversion defined.
    return 96;
}

} // namespace

QFont TarrowFontSpec::font() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (monospaced) {
        font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        font.setStyleHint(QFont::Monospace);
    }
    // A point is 1/72 inch, so 13 pixels at 96 DPI become 13 * 72 / 96 = 9.75 points.
    font.setPointSizeF(pixelSize * 72.0 / logicalDotsPerInch());
    if (weight) {
        font.setWeight(*weight);
    }
    return font;
}

QFont TarrowFontSpec::font(TarrowFontDesign design) const
{
    QFont designed = font();
    // A spec that is already monospaced keeps its fixed-pitch family under every design.
    if (design == TarrowFontDesign::monospaced && !monospaced) {
        designed.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        designed.setStyleHint(QFont::Monospace);
    } else if (design == TarrowFontDesign::serif && !monospaced) {
        designed.setFamilies({QStringLiteral("serif")});
        designed.setStyleHint(QFont::Serif);
    }
    return designed;
}
