#include "Plugins/UI/PluginActionButton.h"

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QHideEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr double actionButtonCornerRadius = 9;
constexpr double actionSymbolBox = 14; // an 11-point symbol
constexpr double actionLogoSize = 12;
constexpr double miniSpinnerSize = 10;

std::optional<TarrowAnimation> actionButtonEase()
{
    return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.1);
}

// The symbol drawn for an icon; the spinner is a view of its own and draws no symbol.
std::string symbolFor(PluginActionButtonModel::Icon icon, const OrvanePluginDescriptor& descriptor)
{
    switch (icon) {
    case PluginActionButtonModel::Icon::logo: return descriptor.assetName;
    case PluginActionButtonModel::Icon::checkmark: return "checkmark";
    case PluginActionButtonModel::Icon::warning: return "exclamationmark.triangle";
    case PluginActionButtonModel::Icon::spinner: return {};
    }
    return {};
}

} // namespace

PluginActionButton::PluginActionButton(const OrvaneViewContext& context, OrvanePluginDescriptor descriptor,
                                       PluginActionButtonModel::ExecutionState executionState,
                                       PluginActionButtonModel::Action action, QWidget* parent)
    : TarrowEnvironmentButton(parent), context_(context),
      model_(
          context.clock, std::move(descriptor), std::move(executionState), std::move(action),
          [this](const std::string& message) { reportFailure(message); }, [this] { render(true); }),
      symbol_(context.frameClock, {}, [this] { update(); }), tintProgress_(context.frameClock, 1)
      // It shows only while idle or running, so in the secondary colour it takes from the theme.
      ,
      spinner_(new OrvaneSpinner(context.frameClock, miniSpinnerSize, {}, this))
{
    OrvaneSymbolPaths::registerAll();
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    easeInteraction(context.frameClock, *actionButtonEase());
    tintProgress_.setOnChange([this](const double&) { update(); });
    setAction([this] { activate(); });
    spinner_->move((side - spinner_->width()) / 2, (side - spinner_->height()) / 2);
    spinner_->hide();
    render(false);
}

PluginActionButton::~PluginActionButton()
{
    if (repeatAlert_) {
        repeatAlert_->reject();
    }
}

QMessageBox* PluginActionButton::repeatAlert() const
{
    return repeatAlert_;
}

void PluginActionButton::refresh()
{
    render(true);
}

void PluginActionButton::activate()
{
    switch (model_.clickDecision()) {
    case PluginActionButtonModel::ClickDecision::run: model_.run(false); break;
    case PluginActionButtonModel::ClickDecision::confirmRepeat: askBeforeRepeating(); break;
    case PluginActionButtonModel::ClickDecision::nothing: break;
    }
}

void PluginActionButton::askBeforeRepeating()
{
    if (repeatAlert_) {
        return;
    }
    const TarrowConfirmationDialog::Content content{QString::fromStdString(model_.repeatTitle()),
                                                    QString::fromStdString(model_.repeatMessage()),
                                                    QStringLiteral("Save Again"), false};
    // The answer finds the button only if it still exists and is still on screen: an alert
    // outliving a compacted panel saves nothing.
    QPointer<PluginActionButton> button(this);
    repeatAlert_ = TarrowConfirmationDialog::open(
        this, content,
        [button](bool confirmed) {
            if (button && confirmed && button->isVisible()) {
                button->model_.run(true);
            }
        },
        &context_.clock);
}

void PluginActionButton::reportFailure(const std::string& message)
{
    if (AppState* state = environment().appState) {
        state->setErrorMessage(message);
    }
}

QString PluginActionButton::accessibleLabel() const
{
    return QString::fromStdString(model_.helpText());
}

void PluginActionButton::render(bool animated)
{
    const auto animation = animated ? actionButtonEase() : std::nullopt;
    const PluginActionButtonModel::Icon icon = model_.icon();
    const bool spins = icon == PluginActionButtonModel::Icon::spinner;
    const bool reduceMotion = TarrowMotionPreference::shared().reduceMotion();
    symbol_.setSymbol(symbolFor(icon, model_.descriptor()), reduceMotion ? std::nullopt : animation);
    spinner_->setVisible(spins);

    const PluginActionButtonModel::Tint tint = model_.tint();
    if (tint != shownTint_) {
        fromTint_ = shownTint_;
        shownTint_ = tint;
        tintProgress_.set(0, std::nullopt);
        tintProgress_.set(1, animation);
    }

    setEnabled(model_.isEnabled());
    const QString help = QString::fromStdString(model_.helpText());
    const QString toolTip = Qt::convertFromPlainText(help);
    if (toolTip != this->toolTip()) {
        setToolTip(toolTip);
        notifyAccessibleLabelChanged();
    }
    // Nothing else to repaint: the symbol, the colour and the enabled state each repaint when
    // they change, and a refresh that changes nothing paints nothing.
}

QColor PluginActionButton::tintColor(PluginActionButtonModel::Tint tint) const
{
    const auto values = environment();
    switch (tint) {
    case PluginActionButtonModel::Tint::secondary: return values.theme.secondaryLabel;
    case PluginActionButtonModel::Tint::accent: return values.theme.accent;
    case PluginActionButtonModel::Tint::warning: return OrvaneSystemColors::warning().resolved(values.colorScheme);
    }
    return values.theme.secondaryLabel;
}

void PluginActionButton::paintEvent(QPaintEvent*)
{
    const auto theme = environment().theme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double scale = 1 - 0.04 * pressAmount();
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    const QPainterPath shape = tarrowRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), actionButtonCornerRadius);
    const double fill = std::max(hoverAmount(), pressAmount());
    if (fill > 0) {
        painter.fillPath(shape, withOpacity(theme.subtleFill, fill));
    }
    paintFocusOutline(painter, shape, 1.5);
    const QColor color = mixedColor(tintColor(fromTint_), tintColor(shownTint_), tintProgress_.presentedValue());
    const double weight = TarrowSymbolImage::weightFor(QFont::DemiBold);
    for (const auto& layer : symbol_.layers()) {
        if (layer.symbol.empty() || layer.opacity <= 0 || layer.scale <= 0) {
            continue;
        }
        const bool isLogo = layer.symbol == model_.descriptor().assetName;
        const double edge = (isLogo ? actionLogoSize : actionSymbolBox) * layer.scale;
        const QRectF box(bounds.center() - QPointF(edge / 2, edge / 2), QSizeF(edge, edge));
        painter.save();
        painter.setOpacity(painter.opacity() * layer.opacity);
        TarrowSymbolImage::paint(painter, layer.symbol, box, color, weight);
        painter.restore();
    }
}

void PluginActionButton::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        if (repeatAlert_) {
            repeatAlert_->reject();
        }
        model_.disappear();
    }
    TarrowEnvironmentButton::hideEvent(event);
}
