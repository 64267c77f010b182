#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/TarrowPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace {

constexpr double easingDuration = 0.14;
constexpr double pressDuration = 0.1;
constexpr double focusRingWidth = 2;

TarrowAnimation swatchEasing()
{
    return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, easingDuration);
}

} // namespace

// How far the swatch shows as selected, from 0 to 1: at once, or eased on the frame clock.
class SettingsAccentSwatch::Selection {
public:
    explicit Selection(QWidget& owner) : owner_(owner) {}

    void ease(TarrowFrameClock& frameClock)
    {
        eased_.emplace(frameClock, target_);
        eased_->setOnChange([this](const double&) { owner_.update(); });
    }

    void set(bool selected, bool animated)
    {
        target_ = selected ? 1 : 0;
        if (eased_) {
            const bool still = !animated || TarrowMotionPreference::shared().reduceMotion();
            eased_->set(target_, still ? std::nullopt : std::optional(swatchEasing()));
        }
        owner_.update();
    }

    double presented() const { return eased_ ? eased_->presentedValue() : target_; }

private:
    QWidget& owner_;
    double target_ = 0;
    std::optional<TarrowAnimatedValue<double>> eased_;
};

SettingsAccentSwatch::SettingsAccentSwatch(TarrowAccentPreset preset, Look look, QWidget* parent)
    : TarrowEnvironmentButton(parent), preset_(preset), look_(look), selection_(std::make_unique<Selection>(*this))
{
    setFocusPolicy(look == Look::settingsWindow ? Qt::TabFocus : Qt::StrongFocus);
    if (look == Look::settingsWindow) {
        setCursor(Qt::PointingHandCursor);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QString name =
        QString::fromUtf8(displayName(preset).data(), static_cast<qsizetype>(displayName(preset).size()));
    setText(name);
    setAccessibleName(name);
    setToolTip(name);
}

SettingsAccentSwatch::~SettingsAccentSwatch() = default;

SettingsAccentSwatch::Metrics SettingsAccentSwatch::metrics() const
{
    if (look_ == Look::settingsWindow) {
        return {};
    }
    const TarrowChromeMetrics chrome = environment().metrics;
    return {
        .frame = chrome.settingsAccentSwatchSize,
        .dot = chrome.settingsAccentSwatchSize,
        .ringInset = 0,
        .selectedRingWidth = chrome.settingsAccentSwatchStrokeWidth,
        .ringWidth = chrome.settingsAccentSwatchStrokeWidth,
        .selectedRingOpacity = chrome.settingsAccentSwatchSelectedOpacity,
        .hoverRingOpacity = 0,
        .hoverWashOpacity = 0,
        .hoverScale = 1,
        .pressedScale = 1,
    };
}

void SettingsAccentSwatch::setSelected(bool selected, bool animated)
{
    if (selected == isSelected()) {
        return;
    }
    setAccessibleSelected(selected);
    selection_->set(selected, animated);
    notifyAccessibleValueChanged();
}

void SettingsAccentSwatch::easeOnFrameClock(TarrowFrameClock& frameClock)
{
    // The focus ring comes and goes at once.
    easeInteraction(frameClock,
                    {.hover = swatchEasing(),
                     .press = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, pressDuration)});
    selection_->ease(frameClock);
}

QColor SettingsAccentSwatch::fillColor() const
{
    return color(preset_, TarrowSystemAppearance::shared().accentColor());
}

QColor SettingsAccentSwatch::ringColor(bool selected, bool focused, bool hovering, const QColor& primary,
                                       const QColor& accent, const Metrics& metrics)
{
    if (selected) {
        return withOpacity(primary, metrics.selectedRingOpacity);
    }
    if (focused) {
        return accent;
    }
    if (hovering) {
        return withOpacity(primary, metrics.hoverRingOpacity);
    }
    return Qt::transparent;
}

QColor SettingsAccentSwatch::ringColor() const
{
    const TarrowTheme theme = TarrowWindowTheme::of(this);
    return ringColor(isSelected(), hasKeyboardFocus(), isHovering(), theme.primaryText, theme.accent, metrics());
}

QSize SettingsAccentSwatch::sizeHint() const
{
    const int side = static_cast<int>(std::lround(metrics().frame));
    return {side, side};
}

QString SettingsAccentSwatch::accessibleValue() const
{
    return isSelected() ? QStringLiteral("Selected") : QString();
}

bool SettingsAccentSwatch::hitButton(const QPoint& position) const
{
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    const double radius = metrics().frame / 2;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void SettingsAccentSwatch::paintEvent(QPaintEvent*)
{
    const Metrics shape = metrics();
    const double hover =
        shape.hoverScale == 1 && shape.hoverWashOpacity == 0 && shape.hoverRingOpacity == 0 ? 0 : hoverAmount();
    const double press = pressAmount();
    const double selection = selection_->presented();
    const double focus = focusAmount();
    const TarrowTheme theme = TarrowWindowTheme::of(this);
    const QColor primary = theme.primaryText;
    const QColor accent = theme.accent;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double scale = (1 + (shape.hoverScale - 1) * hover) * (1 - (1 - shape.pressedScale) * press);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const QRectF frame(centre.x() - shape.frame / 2, centre.y() - shape.frame / 2, shape.frame, shape.frame);
    painter.setPen(Qt::NoPen);
    if (hover > 0 && shape.hoverWashOpacity > 0) {
        painter.setBrush(withOpacity(primary, shape.hoverWashOpacity * hover));
        painter.drawEllipse(frame);
    }
    const double dotInset = (shape.frame - shape.dot) / 2;
    painter.setBrush(fillColor());
    painter.drawEllipse(frame.adjusted(dotInset, dotInset, -dotInset, -dotInset));

    // The ring moves from what it shows unselected (focus, hover) to the selection's ring.
    const QColor unselected = focus > 0
                                  ? mixedColor(withOpacity(primary, shape.hoverRingOpacity * hover), accent, focus)
                                  : withOpacity(primary, shape.hoverRingOpacity * hover);
    const QColor ring = mixedColor(unselected, withOpacity(primary, shape.selectedRingOpacity), selection);
    const double restingWidth = focus > 0 ? focusRingWidth : shape.ringWidth;
    const double lineWidth = restingWidth + (shape.selectedRingWidth - restingWidth) * selection;
    if (ring.alpha() > 0) {
        // Stroked inside its circle, so that the swatches keep their size and spacing.
        const double inset = shape.ringInset + lineWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawEllipse(frame.adjusted(inset, inset, -inset, -inset));
    }
}
