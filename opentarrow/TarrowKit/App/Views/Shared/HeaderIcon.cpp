#include "TarrowKit/App/Views/Shared/HeaderIcon.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

HeaderIcon::HeaderIcon(std::string systemName, bool isActive, QColor activeColor, const QString& help,
                       std::function<void()> action, QWidget* parent)
    : HeaderGlyphButton(isActive, activeColor, help, std::move(action), {}, parent), systemName_(std::move(systemName))
{
    setGlyph([this](QPainter& painter, const QRectF& square, const QColor& color) { paintSymbol(painter, square, color); });
}

void HeaderIcon::setSystemName(std::string systemName)
{
    // REPLACE-EFFECT SEAM: the symbol swaps at once until the shared replace effect lands.
    if (systemName_ != systemName) {
        systemName_ = std::move(systemName);
        update();
    }
}

void HeaderIcon::paintSymbol(QPainter& painter, const QRectF& square, const QColor& color) const
{
    TarrowSymbolImage::paint(painter, systemName_, square.center(), environment().typography.headerIcon, color);
}
