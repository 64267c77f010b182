/*
 * Produces the mark as a widget, a painting or a tray icon, choosing each time between the host's
 * `mark` factory and the shell's TarrowMarkView. A host's mark exists only as a widget, so both
 * drawing paths build a temporary one, size it through ownSize and render it.
 */
#include "TarrowKit/App/Modules/TarrowHostBranding.h"

#include "TarrowKit/App/Views/TarrowMarkView.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>

std::unique_ptr<QWidget> TarrowHostBranding::markView(double size, double strokeWidth, const QColor& color) const
{
    if (mark) {
        return mark(size, color);
    }
    return std::make_unique<TarrowMarkView>(size, strokeWidth, color);
}

namespace {

// The size a host's mark view asks for; the square of `size` when it asks for none.
QSize ownSize(const QWidget& view, double size)
{
    // An invalid or empty hint, such as 0 by 10, falls back to the square. Rounding up keeps a
    // fractional size from cutting the mark: 17.5 gives 18 by 18.
    const QSize hint = view.sizeHint();
    const int side = static_cast<int>(std::ceil(size));
    return hint.isValid() && !hint.isEmpty() ? hint : QSize(side, side);
}

} // namespace

void TarrowHostBranding::paintMark(QPainter& painter, const QRectF& frame, double size, double strokeWidth,
                                   const QColor& color) const
{
    if (!mark) {
        // A mark of size 20 in a 100 by 30 frame at the origin gets its square at (40, 5).
        const QRectF square(frame.center().x() - size / 2, frame.center().y() - size / 2, size, size);
        TarrowMarkView::paint(painter, square, size, strokeWidth, color);
        return;
    }
    if (const auto view = mark(size, color)) {
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->resize(ownSize(*view, size));
        const QPointF topLeft(frame.center().x() - view->width() / 2.0, frame.center().y() - view->height() / 2.0);
        // DrawChildren without DrawWindowBackground keeps the widget's background from covering
        // what `painter` already holds.
        view->render(&painter, topLeft.toPoint(), QRegion(), QWidget::DrawChildren);
    }
}

std::optional<QIcon> TarrowHostBranding::menuBarTemplateImage(double size) const
{
    const QColor primary(Qt::black);
    if (!mark) {
        return TarrowMarkView::makeTemplateImage(size, primary);
    }
    const std::unique_ptr<QWidget> view = mark(size, primary);
    if (!view || size <= 0) {
        return std::nullopt;
    }
    constexpr double scale = 2.0;
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->resize(ownSize(*view, size));
    // An 18 by 18 view fills 36 by 36 pixels; the pixel ratio keeps it 18 points wide.
    QImage image(view->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, and the view draws no background over them.
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QIcon icon(QPixmap::fromImage(image));
    icon.setIsMask(true);
    return icon;
}
