#include "Views/Onboarding/Steps/OrvaneHeroMark.h"

#include "DesignSystem/OrvaneProductMark.h"
#include "TarrowSurface/TarrowBlurModifier.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QPainter>

#include <cmath>

OrvaneHeroMark::OrvaneHeroMark(double size, QWidget* parent)
    : QWidget(parent), size_(size), renderer_(QString::fromLatin1(OrvaneProductMark::resourcePath))
{
    OrvaneAccessibleView::installFactory();
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
    setFixedSize(sizeHint());
}

QSize OrvaneHeroMark::sizeHint() const
{
    const int edge = static_cast<int>(std::ceil(size_));
    return {edge, edge};
}

void OrvaneHeroMark::paintEvent(QPaintEvent*)
{
    // The backdrop's glow repaints what lies over it: the mark is drawn from a picture.
    const double ratio = devicePixelRatioF();
    if (mark_.isNull() || !qFuzzyCompare(mark_.devicePixelRatio(), ratio)) {
        const int pixels = static_cast<int>(std::ceil(size_ * ratio));
        mark_ = QPixmap(pixels, pixels);
        mark_.setDevicePixelRatio(ratio);
        mark_.fill(Qt::transparent);
        QPainter markPainter(&mark_);
        markPainter.setRenderHint(QPainter::Antialiasing);
        renderer_.render(&markPainter, QRectF(0, 0, size_, size_));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, mark_);
}

void OrvaneHeroMark::renderGlow(double devicePixelRatio)
{
    const int pixels = static_cast<int>(std::ceil(size_ * devicePixelRatio));
    QImage shape(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(devicePixelRatio);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer_.render(&painter, QRectF(0, 0, size_, size_));
        // The mark's own shape, in the glow's colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor glow = OnboardingPalette::brandCore;
        glow.setAlphaF(glowOpacity);
        painter.fillRect(QRectF(0, 0, size_, size_), glow);
    }
    glow_ = TarrowBlurModifier{glowRadius / 2}.applied(shape);
}

QRectF OrvaneHeroMark::glowRect() const
{
    const double spread = TarrowBlurModifier{glowRadius / 2}.spread(devicePixelRatioF());
    return QRectF(QPointF(x(), y() + glowDrop), QSizeF(size_, size_)).adjusted(-spread, -spread, spread, spread);
}

void OrvaneHeroMark::paintGlow(QPainter& painter)
{
    if (glow_.isNull() || !qFuzzyCompare(glow_.devicePixelRatio(), devicePixelRatioF())) {
        renderGlow(devicePixelRatioF());
    }
    painter.drawImage(glowRect().topLeft(), glow_);
}
