/*
 * Draws the tray icon once per size from the host's mark. The mark is first reduced to a cropped
 * white image, which is then scaled into a rounded dark tile for each size; a null image, from a
 * missing or fully transparent mark, makes the tile fall back to a symbol.
 */
#include "TarrowApp/TarrowTrayIcon.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int iconSizes[] = {16, 22, 24, 32};
const QColor squareColor(0x1c, 0x1c, 0x1e);

// The mark's drawn part, white on transparent: the template is a mask whose own box leaves
// room around the mark, which a tray's few pixels cannot spare.
QImage whiteMark(const QIcon& mark)
{
    constexpr int side = 128;
    // The icon may return a pixmap of another size than asked, so the loops go by the image's own
    // size. The 32-bit format lets each scan line be read as QRgb values.
    QImage shape = mark.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRect drawn;
    for (int y = 0; y < shape.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < shape.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                // Grows the box to take in this pixel: pixels at (3, 4) and (10, 6) give a box 8
                // wide and 3 high.
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    if (drawn.isEmpty()) {
        return {};
    }
    QPainter painter(&shape);
    // SourceIn keeps the alpha already in the image, so the white fill takes the mark's shape,
    // soft edges included.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shape.rect(), Qt::white);
    painter.end();
    return shape.copy(drawn);
}

QPixmap tile(int side, const QImage& mark)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double radius = side * 0.22;
    painter.fillPath(tarrowRoundedRect(QRectF(0, 0, side, side), radius, TarrowCornerStyle::circular), squareColor);

    // At 32 pixels the inset is 5.76, which leaves 20.48 for the mark; one twice as wide as high
    // is drawn 20.48 by 10.24, centered.
    const double inset = side * 0.18;
    const QRectF content(inset, inset, side - 2 * inset, side - 2 * inset);
    if (!mark.isNull()) {
        QSizeF size = QSizeF(mark.size()).scaled(content.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(content.center());
        painter.drawImage(target, mark);
    } else {
        TarrowSymbolImage::paint(painter, "text.bubble", content, Qt::white, 2);
    }
    return pixmap;
}

} // namespace

QIcon TarrowTrayIcon::make(const TarrowHostBranding& branding)
{
    const std::optional<QIcon> template_ = branding.menuBarTemplateImage(14);
    const QImage mark = template_ ? whiteMark(*template_) : QImage();
    QIcon icon;
    for (const int side : iconSizes) {
        icon.addPixmap(tile(side, mark));
    }
    return icon;
}
