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
    font.setPointSizeF(pixelSize * 72.0 / logicalDotsPerInch());
    if (weight) {
        font.setWeight(*weight);
    }
    return font;
}
