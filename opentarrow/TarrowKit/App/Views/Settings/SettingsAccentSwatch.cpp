/*
 * Paints an accent preset as a filled circle, with a ring when selected and a focus outline on
 * top. The preset is fixed at construction; setSelected() changes the one piece of mutable state
 * and asks for a repaint. Colours and sizes are looked up again at each paint.
 */
#include "TarrowKit/App/Views/Settings/SettingsAccentSwatch.h"

#include "TarrowKit/App/TarrowSystemAppearance.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

SettingsAccentSwatch::SettingsAccentSwatch(TarrowAccentPreset preset, QWidget* parent)
    : TarrowEnvironmentButton(parent), preset_(preset)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Passes the length along with the data, so the name needn't end in a null character.
    const QString name = QString::fromUtf8(displayName(preset).data(), static_cast<qsizetype>(displayName(preset).size()));
    setText(name);
    setAccessibleName(name);
}

void SettingsAccentSwatch::setSelected(bool selected)
{
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

QColor SettingsAccentSwatch::fillColor() const
{
    // The desktop's accent is read on every call, so a changed one shows at the next repaint.
    return color(preset_, TarrowSystemAppearance::shared().accentColor());
}

QColor SettingsAccentSwatch::ringColor() const
{
    if (!selected_) {
        return Qt::transparent;
    }
    const TarrowEnvironmentValues values = environment();
    QColor ring = values.theme.primaryLabel;
    ring.setAlphaF(static_cast<float>(ring.alphaF() * values.metrics.settingsAccentSwatchSelectedOpacity));
    return ring;
}

QSize SettingsAccentSwatch::sizeHint() const
{
    const int side = static_cast<int>(std::lround(environment().metrics.settingsAccentSwatchSize));
    return {side, side};
}

void SettingsAccentSwatch::paintEvent(QPaintEvent*)
{
    const TarrowChromeMetrics metrics = environment().metrics;
    const double side = metrics.settingsAccentSwatchSize;
    // Centres the circle if the widget is larger than the swatch: a side of 20 in a 24-wide widget
    // starts at 2.
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(circle);
    if (selected_) {
        // Inside the swatch's frame, so that the swatches keep their size and spacing.
        const double inset = metrics.settingsAccentSwatchStrokeWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ringColor(), metrics.settingsAccentSwatchStrokeWidth));
        // A pen straddles its path, half on each side. Pulling the ring in by half the stroke, 1
        // for a width of 2, puts its outer edge on the circle's edge.
        painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    QPainterPath outline;
    outline.addEllipse(circle.adjusted(1, 1, -1, -1));
    paintFocusOutline(painter, outline);
}
