#include "Views/Updates/AppUpdateTopBarButton.h"

#include "Services/Updates/AppUpdateController.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Updates/UpdatePromptMotion.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr double topBarHoverTint = 0.12;
constexpr double topBarHoverScale = 1.04;

} // namespace

AppUpdateTopBarButton::AppUpdateTopBarButton(AppUpdateController& updates, TarrowFrameClock& frameClock,
                                             QWidget* parent)
    : TarrowEnvironmentButton(parent), updates_(updates), presence_(frameClock, 0.0),
      renders_(this, [this] { render(); })
{
    OrvaneSymbolPaths::registerAll();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAction([this] {
        if (isOffered()) {
            updates_.service().checkInteractively();
        }
    });
    easeInteraction(frameClock, UpdatePromptMotion::hover);
    presence_.setOnChange([this](const double&) { update(); });
    presence_.setOnFinished([this] {
        if (!isOffered()) {
            updateGeometry();
            applyVisibility();
        }
    });
    subscriptions_.push_back(updates_.availableUpdate.observe([this](const auto&) { renders_.schedule(); }));
    subscriptions_.push_back(updates_.presentationState.observe([this](const auto&) { renders_.schedule(); }));
    // The top bar makes the button anew now and then: one made while offered shows at once.
    prompt_ = AppUpdatePrompt::of(updates_);
    presence_.set(isOffered() ? 1.0 : 0.0, std::nullopt);
    render();
}

void AppUpdateTopBarButton::render()
{
    const bool wasOffered = isOffered();
    prompt_ = AppUpdatePrompt::of(updates_);
    if (prompt_.reminderVersion) {
        setToolTip(Qt::convertFromPlainText(
            QString::fromStdString(AppUpdatePrompt::reminderHelp(*prompt_.reminderVersion)), Qt::WhiteSpaceNormal));
        setAccessibleName(QString::fromStdString(AppUpdatePrompt::reminderAccessibleName(*prompt_.reminderVersion)));
    } else {
        setToolTip({});
        setAccessibleName({});
    }
    setFocusPolicy(isOffered() ? Qt::TabFocus : Qt::NoFocus);
    if (wasOffered != isOffered()) {
        presence_.set(isOffered() ? 1.0 : 0.0, UpdatePromptMotion::appearance);
        applyVisibility();
        // Appearing takes the room at once; disappearing gives it back once faded.
        if (isOffered() || !presence_.isAnimating()) {
            updateGeometry();
        }
    }
    update();
}

QSize AppUpdateTopBarButton::sizeHint() const
{
    if (!isOffered() && presence_.presentedValue() <= 0) {
        return {0, 0};
    }
    return {static_cast<int>(side), static_cast<int>(side)};
}

void AppUpdateTopBarButton::setVisible(bool visible)
{
    shownByOwner_ = visible;
    applyVisibility();
}

void AppUpdateTopBarButton::applyVisibility()
{
    TarrowEnvironmentButton::setVisible(shownByOwner_ && !isAbsent());
}

bool AppUpdateTopBarButton::hitButton(const QPoint& position) const
{
    if (!isOffered()) {
        return false;
    }
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= side * side / 4;
}

void AppUpdateTopBarButton::paintEvent(QPaintEvent*)
{
    const double presence = presence_.presentedValue();
    if (presence <= 0) {
        return;
    }
    const TarrowEnvironmentValues values = environment();
    // A bar lower than the circle would cut its top and bottom off: there it fills the bar's height.
    const double diameter = parentWidget() != nullptr ? std::min<double>(side, parentWidget()->height()) : side;
    const QPointF centre = QRectF(rect()).center();
    const QRectF circle(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    const double hover = hoverAmount();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presence);
    const double appearanceScale =
        UpdatePromptMotion::appearanceScale + (1 - UpdatePromptMotion::appearanceScale) * presence;
    painter.translate(circle.center());
    painter.scale(appearanceScale, appearanceScale);
    painter.translate(-circle.center());
    if (hover > 0) {
        QPainterPath disc;
        disc.addEllipse(circle);
        painter.fillPath(disc, withOpacity(values.theme.accent, topBarHoverTint * hover));
    }
    const double labelScale = 1 + (topBarHoverScale - 1) * hover;
    painter.translate(circle.center());
    painter.scale(labelScale, labelScale);
    painter.translate(-circle.center());
    TarrowSymbolImage::paint(painter, "arrow.down.circle", circle.center(), OrvanePanelTypography::updateTopBarGlyph,
                             values.theme.accent);
    painter.resetTransform();
    painter.setOpacity(1);
    QPainterPath outline;
    outline.addEllipse(circle.adjusted(1, 1, -1, -1));
    paintFocusOutline(painter, outline);
}
