#include "TarrowKit/App/Views/Shared/HeaderGlyphButton.h"

#include "TarrowKit/TarrowPainting.h"

#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

HeaderGlyphButton::HeaderGlyphButton(bool isActive, QColor activeColor, const QString& help,
                                     std::function<void()> action, Glyph glyph, QWidget* parent)
    : TarrowEnvironmentButton(parent), isActive_(isActive), activeColor_(activeColor), glyph_(std::move(glyph))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setHelp(help);
    setAction(std::move(action));
}

void HeaderGlyphButton::setActive(bool isActive)
{
    if (isActive_ != isActive) {
        isActive_ = isActive;
        update();
    }
}

void HeaderGlyphButton::setActiveColor(const QColor& color)
{
    if (activeColor_ != color) {
        activeColor_ = color;
        update();
    }
}

void HeaderGlyphButton::setHelp(const QString& help)
{
    setToolTip(help.isEmpty() ? QString() : Qt::convertFromPlainText(help, Qt::WhiteSpaceNormal));
    setAccessibleName(help);
}

void HeaderGlyphButton::setGlyph(Glyph glyph)
{
    glyph_ = std::move(glyph);
    update();
}

QColor HeaderGlyphButton::foreground() const
{
    return foreground(isActive_, activeColor_, isHovering(), environment());
}

QColor HeaderGlyphButton::foreground(bool isActive, const QColor& activeColor, bool isHovering,
                                     const TarrowEnvironmentValues& environment)
{
    if (isActive) {
        return activeColor;
    }
    if (isHovering) {
        QColor color = environment.theme.primaryLabel;
        color.setAlphaF(color.alphaF() * static_cast<float>(environment.metrics.headerIconHoverLabelOpacity));
        return color;
    }
    return environment.theme.headerInactiveIcon;
}

QSize HeaderGlyphButton::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(environment().metrics.headerIconSize));
    return {side, side};
}

QRectF HeaderGlyphButton::square() const
{
    const double side = environment().metrics.headerIconSize;
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void HeaderGlyphButton::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const QRectF box = square();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering()) {
        painter.fillPath(tarrowRoundedRect(box, values.metrics.headerIconCornerRadius), values.theme.subtleFill);
        // The outline runs just inside the square's edge: the widget is the square, so an outline
        // centred on the edge would lose its outer half.
        const double inset = values.metrics.headerIconStrokeWidth / 2;
        painter.strokePath(tarrowRoundedRect(box.adjusted(inset, inset, -inset, -inset),
                                             std::max(0.0, values.metrics.headerIconCornerRadius - inset)),
                           QPen(values.theme.subtleStroke, values.metrics.headerIconStrokeWidth));
    }
    if (isDown()) {
        painter.setOpacity(0.7);
    }
    if (glyph_) {
        glyph_(painter, box, foreground(isActive_, activeColor_, isHovering(), values));
    }
    painter.setOpacity(1);
    paintFocusOutline(painter, tarrowRoundedRect(box.adjusted(1, 1, -1, -1), values.metrics.headerIconCornerRadius - 1,
                                                 TarrowCornerStyle::circular));
}
