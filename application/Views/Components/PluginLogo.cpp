#include "Views/Components/PluginLogo.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneSymbolPaths.h"

#include <QPainter>

#include <cmath>

PluginLogo::PluginLogo(OrvanePluginDescriptor descriptor, double size, QColor color, QWidget* parent)
    : QWidget(parent), descriptor_(std::move(descriptor)), size_(size), color_(std::move(color))
{
    OrvaneSymbolPaths::registerAll();
    OrvaneAccessibleView::installFactory();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const int edge = static_cast<int>(std::ceil(size_));
    setFixedSize(edge, edge);
}

void PluginLogo::paint(QPainter& painter, const OrvanePluginDescriptor& descriptor, const QRectF& square,
                       const QColor& color)
{
    OrvaneSymbolPaths::registerAll();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TarrowSymbolImage::paint(painter, descriptor.assetName, square, color);
    painter.restore();
}

void PluginLogo::setColor(const QColor& color)
{
    if (color != color_) {
        color_ = color;
        update();
    }
}

QSize PluginLogo::sizeHint() const
{
    const int edge = static_cast<int>(std::ceil(size_));
    return {edge, edge};
}

void PluginLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, descriptor_, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_),
          color_.isValid() ? color_ : palette().color(QPalette::WindowText));
}
