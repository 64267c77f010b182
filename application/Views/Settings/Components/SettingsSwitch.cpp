#include "Views/Settings/Components/SettingsSwitch.h"

#include "TarrowKit/TarrowPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double knobInset = 2;
constexpr double disabledOpacity = 0.45;

} // namespace

SettingsSwitch::SettingsSwitch(std::function<bool()> read, std::function<void(bool)> write, QWidget* parent)
    : QAbstractButton(parent), read_(std::move(read)), write_(std::move(write))
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void SettingsSwitch::refresh()
{
    setChecked(read_());
}

QSize SettingsSwitch::sizeHint() const
{
    // Room around the track for the focus outline.
    return {trackWidth + 4, trackHeight + 4};
}

void SettingsSwitch::nextCheckState()
{
    write_(!isChecked());
    refresh();
}

bool SettingsSwitch::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

QRectF SettingsSwitch::trackRect() const
{
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - trackWidth / 2.0, centre.y() - trackHeight / 2.0, trackWidth, trackHeight};
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    const QRectF track = trackRect();
    const double radius = track.height() / 2;
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor off = mixedColor(palette().color(QPalette::Window), palette().color(QPalette::WindowText), 0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? accent : off);
    painter.drawRoundedRect(track, radius, radius);

    const double knobDiameter = track.height() - 2 * knobInset;
    const double knobLeft = isChecked() ? track.right() - knobInset - knobDiameter : track.left() + knobInset;
    const QRectF knob(knobLeft, track.top() + knobInset, knobDiameter, knobDiameter);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(knob);

    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent, 2));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
}
