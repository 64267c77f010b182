/*
 * Binds a checkable button to a value held behind two callbacks and paints it as a switch. A click
 * or Space arrives in nextCheckState(), which hands the opposite value to the writer and then lets
 * refresh() read the outcome back into the checked state. Painting takes its geometry from
 * trackRect() and asks the window's theme for its colours at each paint, so no colour is kept here
 * that could go stale.
 */
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/TarrowPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double knobInset = 2;
// How far a disabled switch's accent moves toward the page: enough to read as unavailable, never
// so far that the track melts into the page.
constexpr double disabledFade = 0.5;

} // namespace

SettingsSwitch::SettingsSwitch(std::function<bool()> read, std::function<void(bool)> write, QWidget* parent)
    : TarrowEnvironmentButton(parent), read_(std::move(read)), write_(std::move(write))
{
    // Must come before refresh() below: a button that is not checkable ignores setChecked().
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Calls read_ already, so the callback must be callable and its source ready when the switch
    // is made.
    refresh();
}

void SettingsSwitch::refresh()
{
    // setChecked() does not go through nextCheckState(), so showing the value cannot write it.
    setChecked(read_());
}

QSize SettingsSwitch::sizeHint() const
{
    // Room around the track for the focus outline.
    return {trackWidth + 4, trackHeight + 4};
}

// Runs on a click in place of the button's own flip. isChecked() still holds the old state here,
// so its negation is the value asked for.
void SettingsSwitch::nextCheckState()
{
    write_(!isChecked());
    refresh();
}

bool SettingsSwitch::hitButton(const QPoint& position) const
{
    // The whole widget takes clicks, the rim around the track included.
    return rect().contains(position);
}

QRectF SettingsSwitch::trackRect() const
{
    const QPointF centre = QRectF(rect()).center();
    // At the hinted size of 36 × 22 the centre is (18, 11), so the track starts at (2, 2).
    return {centre.x() - trackWidth / 2.0, centre.y() - trackHeight / 2.0, trackWidth, trackHeight};
}

QColor SettingsSwitch::trackColor() const
{
    const TarrowTheme theme = TarrowWindowTheme::of(this);
    const QColor page = theme.palette.color(QPalette::Active, QPalette::Window);
    if (!isEnabled()) {
        return isChecked() ? mixedColor(page, theme.accent, disabledFade) : mixedColor(page, theme.primaryText, 0.16);
    }
    return isChecked() ? theme.accent : mixedColor(page, theme.primaryText, 0.18);
}

QColor SettingsSwitch::knobColor() const
{
    return isEnabled() ? QColor(Qt::white) : mixedColor(trackColor(), QColor(Qt::white), 0.5);
}

QColor SettingsSwitch::trackOutlineColor() const
{
    if (isEnabled()) {
        return Qt::transparent;
    }
    const TarrowTheme theme = TarrowWindowTheme::of(this);
    return mixedColor(theme.palette.color(QPalette::Active, QPalette::Window), theme.primaryText, 0.32);
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, radius, radius);
    const QColor outline = trackOutlineColor();
    // A transparent outline has alpha 0, so an enabled switch skips this stroke.
    if (outline.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(outline, 1));
        // Half a point in, so the 1-point stroke stays inside the track; the radius shrinks by the
        // same half to keep the curves parallel.
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(Qt::NoPen);
    }

    const double knobDiameter = track.height() - 2 * knobInset;
    // The knob is 18 - 2 × 2 = 14 across, so its left edge lies 2 from the track's left when off
    // and 32 - 2 - 14 = 16 when on.
    const double knobLeft = isChecked() ? track.right() - knobInset - knobDiameter : track.left() + knobInset;
    const QRectF knob(knobLeft, track.top() + knobInset, knobDiameter, knobDiameter);
    if (isEnabled()) {
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    painter.setBrush(knobColor());
    painter.drawEllipse(knob);

    QPainterPath focus;
    focus.addRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    paintFocusOutline(painter, focus);
}
