/*
 * Lays out and paints a check box and its title, adding no toggling of its own to the button it
 * derives from. The drawing is anchored on boxRect(), and sizeHint() counts the same offsets, so a
 * change to one has to be made in the other. The tint falls back to the palette until setTint()
 * gives valid colours. A paint goes from the box, faded as a whole when disabled, to the focus
 * outline and then the title.
 */
#include "TarrowKit/App/Views/Controls/TarrowCheckBox.h"

#include "TarrowKit/App/Theme/TarrowThemeMetrics.h"
#include "TarrowKit/TarrowPainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The outline of the unchecked box and its faint fill, in the text colour: clearly apart from
// the surface under it in either scheme, brighter under the pointer.
constexpr double outlineOpacity = 0.5;
constexpr double hoveredOutlineOpacity = 0.7;
constexpr double fillOpacity = 0.06;
constexpr double hoveredFillOpacity = 0.1;
// Room around the box for the keyboard focus outline.
constexpr double outlineRoom = 3;

} // namespace

TarrowCheckBox::TarrowCheckBox(const QString& title, QWidget* parent) : TarrowEnvironmentButton(parent)
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TarrowCheckBox::setTint(QColor fill, QColor mark)
{
    tintFill_ = fill;
    tintMark_ = mark;
    // The tint has no part in sizeHint(), so a repaint is enough and the layout need not run
    // again.
    update();
}

QColor TarrowCheckBox::tintFill() const
{
    // A default QColor is invalid, which stands for no tint given; passing invalid colours to
    // setTint() therefore brings the palette's back.
    return tintFill_.isValid() ? tintFill_ : palette().color(QPalette::Active, QPalette::Highlight);
}

QColor TarrowCheckBox::tintMark() const
{
    return tintMark_.isValid() ? tintMark_ : palette().color(QPalette::Active, QPalette::HighlightedText);
}

QSize TarrowCheckBox::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Without a title the width is 3 + 14 + 3 = 20. With a title 50 wide it is 3 + 14 + 7 + 50 + 1
    // = 75, the last point being spare.
    const double width =
        outlineRoom + boxSize + (text().isEmpty() ? outlineRoom : titleSpacing + metrics.horizontalAdvance(text()) + 1);
    const double height = std::max(boxSize + 2 * outlineRoom, metrics.height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

// The top is rounded down: in a control 21 high it is 3, not 3.5.
QRectF TarrowCheckBox::boxRect() const
{
    // On whole pixels, so its one-point outline stays sharp.
    return QRectF(outlineRoom, std::floor((height() - boxSize) / 2), boxSize, boxSize);
}

void TarrowCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor ink = palette().color(group, QPalette::WindowText);
    const double hover = isEnabled() ? hoverAmount() : 0;
    const double press = pressAmount();

    const QRectF box = boxRect();
    const QPainterPath shape = tarrowRoundedRect(box, boxCornerRadius, TarrowCornerStyle::circular);
    // Saved so that the disabled fade ends with the box: the title is dimmed by the palette's
    // disabled text colour instead and must not fade twice.
    painter.save();
    if (!isEnabled()) {
        painter.setOpacity(TarrowThemeMetrics::disabledControlOpacity);
    }
    if (isChecked()) {
        painter.fillPath(shape, mixedColor(tintFill(), ink, 0.1 * hover + 0.12 * press));
        QPainterPath mark;
        // The points are fractions of the box, so the mark scales with it; in a box of 14 they are
        // (3.5, 7.28), (6.02, 9.8) and (10.64, 4.34) from its corner.
        mark.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
        mark.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.7);
        mark.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.31);
        painter.setPen(QPen(tintMark(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    } else {
        // The opacity goes from 0.06 at rest to 0.1 under the pointer, and to 0.16 when also fully
        // pressed.
        const double fill = fillOpacity + (hoveredFillOpacity - fillOpacity) * hover + 0.06 * press;
        painter.fillPath(shape, withOpacity(ink, fill));
        const double outline = outlineOpacity + (hoveredOutlineOpacity - outlineOpacity) * hover;
        painter.setPen(QPen(withOpacity(ink, outline), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            tarrowRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), boxCornerRadius - 0.5, TarrowCornerStyle::circular));
    }
    painter.restore();
    // Keyboard focus: an outline in the tint, so it follows the window's accent.
    if (const double focus = focusAmount(); focus > 0) {
        // The path runs 2 outside the box with a pen 2 wide, so it covers 1 to 3 outside it and
        // just fits outlineRoom. A wider pen would be cut off at the left edge.
        painter.setPen(QPen(withOpacity(tintFill(), focus), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            tarrowRoundedRect(box.adjusted(-2, -2, 2, 2), boxCornerRadius + 2, TarrowCornerStyle::circular));
    }

    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(ink);
        // 3 + 14 + 7 = 24 from the left edge, as sizeHint() counted it.
        const double left = box.right() + titleSpacing;
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, this->text());
    }
}
