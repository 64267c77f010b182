#include "TarrowKit/App/Modules/TarrowHostBranding.h"

#include "TarrowKit/App/Views/TarrowMarkView.h"

#include <QImage>
#include <QPixmap>

#include <cmath>

std::unique_ptr<QWidget> TarrowHostBranding::markView(double size, double strokeWidth, const QColor& color) const
{
    if (mark) {
        return mark(size, color);
    }
    return std::make_unique<TarrowMarkView>(size, strokeWidth, color);
}

std::optional<QIcon> TarrowHostBranding::menuBarTemplateImage(double size) const
{
    const QColor primary(Qt::black);
    if (!mark) {
        return TarrowMarkView::makeTemplateImage(size, primary);
    }
    const std::unique_ptr<QWidget> view = mark(size, primary);
    constexpr double scale = 2.0;
    const int side = static_cast<int>(std::ceil(size * scale));
    if (!view || side <= 0) {
        return std::nullopt;
    }
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->resize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QIcon icon(QPixmap::fromImage(image));
    icon.setIsMask(true);
    return icon;
}
