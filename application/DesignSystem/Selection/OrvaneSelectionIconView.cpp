/*
 * Draws an icon value either as a named symbol or as an image reduced to its shape and filled with
 * one colour. The static paint chooses between the two and is the path for both the widget's own
 * paintEvent and outside callers, so they look alike. It works from its arguments, while the
 * widget adds only the stored icon, the size and the palette colour.
 */
#include "DesignSystem/Selection/OrvaneSelectionIconView.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QFile>
#include <QIcon>
#include <QPainter>

#include <cmath>

namespace {

QString assetPath(const std::string& name)
{
    return QStringLiteral(":/assets/") + QString::fromStdString(name) + QStringLiteral(".svg");
}

// The asset's shape, aspect-fit and centred in `square`, filled with `color`.
void paintAsset(QPainter& painter, const std::string& name, const QRectF& square, const QColor& color)
{
    const QString path = assetPath(name);
    // The fallback looks up a symbol under the asset's own name, at the weight that paint uses for
    // symbols.
    if (!QFile::exists(path)) {
        TarrowSymbolImage::paint(painter, name, square, color, TarrowSymbolImage::weightFor(QFont::DemiBold));
        return;
    }
    const QIcon image(path);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Enough device pixels to cover the square: 17 points at a ratio of 1.5 are 25.5, rounded up
    // to 26.
    const QSize pixels(static_cast<int>(std::ceil(square.width() * ratio)),
                       static_cast<int>(std::ceil(square.height() * ratio)));
    QPixmap mask = image.pixmap(pixels);
    // A null pixmap cannot be painted on, so an image that fails to render leaves the square
    // blank.
    if (mask.isNull()) {
        return;
    }
    QPainter tint(&mask);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mask.rect(), color);
    // The mask must have no active painter when it is drawn below.
    tint.end();
    QSizeF drawn = QSizeF(mask.size()) / ratio;
    // The pixmap may not be square, so its own proportions are fitted: a mask of 32 by 16 in a
    // square of 20 becomes 20 by 10, placed 5 from the top.
    drawn.scale(square.size(), Qt::KeepAspectRatio);
    const QRectF target(square.center().x() - drawn.width() / 2, square.center().y() - drawn.height() / 2,
                        drawn.width(), drawn.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, mask, QRectF(mask.rect()));
    painter.restore();
}

} // namespace

OrvaneSelectionIconView::OrvaneSelectionIconView(OrvaneSelectionIcon icon, double size, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OrvaneSelectionIconView::setIcon(OrvaneSelectionIcon icon)
{
    if (icon == icon_) {
        return;
    }
    icon_ = std::move(icon);
    // A repaint is enough, since the size hint does not depend on the icon.
    update();
}

QSize OrvaneSelectionIconView::sizeHint() const
{
    const int edge = static_cast<int>(std::ceil(size_));
    return {edge, edge};
}

void OrvaneSelectionIconView::paint(QPainter& painter, const OrvaneSelectionIcon& icon, const QRectF& square,
                                    const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto* symbol = std::get_if<OrvaneSelectionIcon::System>(&icon.value)) {
        TarrowSymbolImage::paint(painter, symbol->name, square, color, TarrowSymbolImage::weightFor(QFont::DemiBold));
    } else {
        // The variant has just two cases, so std::get finds an asset here once the symbol test has
        // failed.
        paintAsset(painter, std::get<OrvaneSelectionIcon::Asset>(icon.value).name, square, color);
    }
    painter.restore();
}

void OrvaneSelectionIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Uses the exact size, not the rounded hint: 15.5 in a widget of 16 leaves a margin of 0.25 on
    // each side.
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paint(painter, icon_, square, palette().color(foregroundRole()));
}
