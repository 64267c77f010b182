/*
 * Draws the accent presets as custom-painted buttons and keeps the chosen one in step with a value
 * read through a callback. A click goes through nextCheckState() to the picker's lambda, which
 * writes the preset and calls refresh(); that reads the value back and passes each swatch its
 * selected state. Inside a swatch, hover, selection and press are separate values from 0 to 1,
 * moved by animateTo() and combined in paintEvent(). The swatches are stored in the order of the
 * enum's cases, which refresh() and swatch() rely on.
 */
#include "Views/Settings/Components/SettingsAccentPicker.h"

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/TarrowPainting.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <optional>

namespace {

constexpr double hoverScale = 1.07;
constexpr double pressedScale = 0.94;
constexpr double hoverAndSelectionDuration = 0.14;
constexpr double pressDuration = 0.1;

} // namespace

// The checked state mirrors the bound preset and is changed through setSelected(), not by the
// click itself.
class SettingsAccentPicker::Swatch final : public QAbstractButton {
public:
    Swatch(TarrowAccentPreset preset, std::function<void()> onSelect, TarrowFrameClock* frameClock, QWidget* parent)
        : QAbstractButton(parent), preset_(preset), onSelect_(std::move(onSelect))
    {
        setFixedSize(swatchSize, swatchSize);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        const QString name = QString::fromUtf8(displayName(preset).data(), static_cast<qsizetype>(displayName(preset).size()));
        setToolTip(name);
        setAccessibleName(name);
        setCheckable(true);
        // Without a clock the three animated values stay empty, and painting falls back to the
        // plain numbers, which jump to their targets.
        if (frameClock) {
            hover_.emplace(*frameClock, 0.0);
            selection_.emplace(*frameClock, 0.0);
            press_.emplace(*frameClock, 0.0);
            for (auto* value : {&*hover_, &*selection_, &*press_}) {
                value->setOnChange([this](const double&) { update(); });
            }
        }
        connect(this, &QAbstractButton::pressed, this, [this] { animateTo(press_, pressedValue_, 1, pressDuration); });
        connect(this, &QAbstractButton::released, this, [this] { animateTo(press_, pressedValue_, 0, pressDuration); });
    }

    // The first time shows the selection at once.
    void setSelected(bool selected, bool animated)
    {
        // refresh() calls this on the whole row, so swatches whose state is unchanged stop here
        // and start no animation.
        if (selected == isChecked()) {
            return;
        }
        setChecked(selected);
        setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
        animateTo(selection_, selectedValue_, selected ? 1 : 0, animated ? hoverAndSelectionDuration : 0);
    }

protected:
    // Replaces the base class's toggle on a click. Without this override, clicking the chosen
    // swatch would uncheck it.
    void nextCheckState() override
    {
        // The binding decides what shows: the picker reads it again after the write.
        onSelect_();
    }

    // Limits mouse hits to the circle. With a size of 27 the radius is 13.5 and its square 182.25;
    // the corner (0, 0) lies at a squared distance of 364.5, so it misses.
    bool hitButton(const QPoint& position) const override
    {
        const QPointF centre = QRectF(rect()).center();
        const double radius = swatchSize / 2.0;
        const QPointF offset = QPointF(position) - centre;
        return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
    }

    void enterEvent(QEnterEvent* event) override
    {
        animateTo(hover_, hoverValue_, 1, hoverAndSelectionDuration);
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        animateTo(hover_, hoverValue_, 0, hoverAndSelectionDuration);
        QAbstractButton::leaveEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // Focus changes the ring's colour and width without an animation, so the repaint has to be
        // asked for.
        update();
        QAbstractButton::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        update();
        QAbstractButton::focusOutEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double hover = current(hover_, hoverValue_);
        const double selection = current(selection_, selectedValue_);
        const double press = current(press_, pressedValue_);
        const QPointF centre = QRectF(rect()).center();
        // The two effects multiply: full hover alone gives 1.07, full press alone 0.94, and both
        // together 1.07 × 0.94 = 1.0058.
        const double scale = (1 + (hoverScale - 1) * hover) * (1 - (1 - pressedScale) * press);
        // Moving the origin to the centre and back makes the swatch scale about its middle and not
        // its top-left corner.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);

        const QColor primary = palette().color(QPalette::WindowText);
        // Taken from the active group, so the accent does not change to the inactive highlight
        // when the window loses focus.
        const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
        const QRectF frame(0, 0, swatchSize, swatchSize);
        painter.setPen(Qt::NoPen);
        if (hover > 0) {
            painter.setBrush(withOpacity(primary, 0.08 * hover));
            painter.drawEllipse(frame);
        }
        // (27 - 18) / 2 = 4.5 px on each side.
        const double dotInset = (swatchSize - dotDiameter) / 2;
        painter.setBrush(color(preset_, accent));
        painter.drawEllipse(frame.adjusted(dotInset, dotInset, -dotInset, -dotInset));

        // The ring moves from what it shows unselected to the selection's ring.
        const bool focused = hasFocus();
        // At rest, without focus or hover, this is fully transparent. Scaling the opacity by
        // `hover` lets the ring fade in with the pointer, where ringColor() knows just on or off.
        const QColor unselected = focused ? accent : withOpacity(primary, 0.42 * hover);
        const QColor ring = mixedColor(unselected, ringColor(true, focused, hover > 0, primary, accent), selection);
        // Without focus the width grows with the selection: 1 px unselected, 1.5 halfway, 2
        // selected.
        const double lineWidth = focused ? 2 : 1 + selection;
        if (ring.alpha() > 0) {
            // Stroked inside a circle inset 1 px from the frame.
            const double inset = 1 + lineWidth / 2;
            // The dot's brush is still set and would fill the ring's ellipse over it.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ring, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            // The pen straddles its path: at width 2 the inset is 2, so the stroke covers 1 to 3
            // px from the frame's edge.
            painter.drawEllipse(frame.adjusted(inset, inset, -inset, -inset));
        }
    }

private:
    // Moves one of the drawn values to `target`, with the ease-out unless motion is reduced.
    void animateTo(std::optional<TarrowAnimatedValue<double>>& animated, double& value, double target, double duration)
    {
        // The target is recorded even when an animation runs, so the plain value is right wherever
        // there is no animated one.
        value = target;
        if (animated) {
            // A zero duration or reduced motion passes no curve, so the value jumps. The
            // preference is read on each move, so a change to it applies from the next one.
            const bool still = duration == 0 || TarrowMotionPreference::shared().reduceMotion();
            animated->set(target, still ? std::nullopt
                                        : std::optional(TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut,
                                                                               duration)));
        }
        // Without a clock no change callback exists, so this call is what repaints the swatch.
        update();
    }

    static double current(const std::optional<TarrowAnimatedValue<double>>& animated, double value)
    {
        return animated ? animated->presentedValue() : value;
    }

    TarrowAccentPreset preset_;
    std::function<void()> onSelect_;
    std::optional<TarrowAnimatedValue<double>> hover_;
    std::optional<TarrowAnimatedValue<double>> selection_;
    std::optional<TarrowAnimatedValue<double>> press_;
    double hoverValue_ = 0;
    double selectedValue_ = 0;
    double pressedValue_ = 0;
};

SettingsAccentPicker::SettingsAccentPicker(std::function<TarrowAccentPreset()> read,
                                           std::function<void(TarrowAccentPreset)> write,
                                           TarrowFrameClock* frameClock, QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write))
{
    setAccessibleName(QStringLiteral("Accent color"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(swatchSpacing);
    for (const TarrowAccentPreset preset : EnumCases<TarrowAccentPreset>::values) {
        // The write must come before refresh(), which reads the bound preset back. If the write
        // was not taken up, the row keeps showing the old choice.
        auto* swatch = new Swatch(
            preset,
            [this, preset] {
                write_(preset);
                refresh();
            },
            frameClock, this);
        swatch->setObjectName(QString::fromUtf8(rawValue(preset).data(), static_cast<qsizetype>(rawValue(preset).size())));
        swatches_.push_back(swatch);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    refresh();
}

SettingsAccentPicker::~SettingsAccentPicker() = default;

// The first matching state wins, so a selected swatch keeps the selection's colour when focused.
// paintEvent() asks here just for the selected ring and blends the unselected one itself.
QColor SettingsAccentPicker::ringColor(bool selected, bool focused, bool hovering, const QColor& primary,
                                       const QColor& accent)
{
    if (selected) {
        return withOpacity(primary, 0.9);
    }
    if (focused) {
        return accent;
    }
    if (hovering) {
        return withOpacity(primary, 0.42);
    }
    return Qt::transparent;
}

void SettingsAccentPicker::refresh()
{
    const TarrowAccentPreset selected = read_();
    for (std::size_t index = 0; index < swatches_.size(); ++index) {
        // `shown_` is false during the constructor's call, so the first selection appears at once
        // and later ones animate.
        swatches_[index]->setSelected(EnumCases<TarrowAccentPreset>::values[index] == selected, shown_);
    }
    shown_ = true;
}

QAbstractButton* SettingsAccentPicker::swatch(TarrowAccentPreset preset) const
{
    // Uses the preset's numeric value as an index, so the presets must be numbered from 0 in the
    // order of EnumCases' values.
    return swatches_[static_cast<std::size_t>(preset)];
}
