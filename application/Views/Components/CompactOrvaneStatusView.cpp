/*
 * Shows the compact status by switching between two child widgets and a dot it paints itself.
 * Changes of the history, the generation states or the trigger phase schedule a render, which
 * takes a fresh reading of the model and updates the widgets when the resulting status differs.
 * The activity revision is compared separately, so activity is passed on even if the status looks
 * the same. Theme changes bypass the render and just recolour and repaint.
 */
#include "Views/Components/CompactOrvaneStatusView.h"

#include "DesignSystem/Loading/ThinkingIndicator.h"
#include "DesignSystem/OrvaneRollingDigits.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowSurface/TarrowHostedContext.h"
#include "Views/Components/OrvanePanelTypography.h"

#include <QPainter>

namespace {

constexpr int side = 20;
constexpr double dotDiameter = 5;

// Caps the child at the square and centres it with whole-pixel division: a hint of 13 × 9 lands at
// (3, 5), and one of 30 × 10 becomes 20 × 10 at (0, 5).
void centre(QWidget* child)
{
    const QSize size = child->sizeHint().boundedTo(QSize(side, side));
    child->setGeometry((side - size.width()) / 2, (side - size.height()) / 2, size.width(), size.height());
}

} // namespace

// The model is held by reference and must outlive the view. `renders_` is declared last, so it is
// destroyed before the subscriptions and the other members its callback uses.
CompactOrvaneStatusView::CompactOrvaneStatusView(OrvaneAppModel& model, const OrvaneViewContext& context,
                                                 QWidget* parent)
    : TarrowEnvironmentView(parent), model_(model), context_(context),
      indicator_(new ThinkingIndicator(QString(), context.frameClock, context.currentDate, this)),
      count_(new OrvaneRollingDigits(context.frameClock, this)), renders_(this, [this] { render(); })
{
    setFixedSize(side, side);
    count_->setFont(OrvanePanelTypography::compactCount.font(TarrowFontDesign::rounded));
    indicator_->hide();
    count_->hide();
    // The observers ignore the value they are given, since a render reads the whole model again.
    subscriptions_.push_back(model_.history.observe([this](const auto&) { renders_.schedule(); }));
    subscriptions_.push_back(model_.generationStates.observe([this](const auto&) { renders_.schedule(); }));
    subscriptions_.push_back(model_.triggerPhase.observe([this](const auto&) { renders_.schedule(); }));
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) { applyTheme(); });
    applyTheme();
    // Fills in the status before the constructor returns. Even an idle model passes the comparison
    // in render(), because the default status has an empty label and the computed one says
    // "Ready".
    renders_.renderNow();
}

CompactOrvaneStatusView::~CompactOrvaneStatusView() = default;

void CompactOrvaneStatusView::render()
{
    const auto reading = CompactOrvaneStatusModel::Reading::of(model_);
    CompactOrvaneStatusModel status = CompactOrvaneStatusModel::make(reading);
    // The streamed text changes the model many times a second while the status stays the same:
    // a repaint would draw the indicator once more beside its own frames, and screen readers
    // would hear its name set again.
    if (status != status_) {
        status_ = std::move(status);
        showStatus(status_);
    }

    // Must be read before the revision is stored. An empty optional differs from any number, so
    // `revisionChanged` is true on the first render as well and can't tell the two cases apart.
    // Revisions read as 4, 4, 6 lead to one call, at the 6.
    const bool firstRender = !lastActivityRevision_.has_value();
    const bool revisionChanged = lastActivityRevision_ != reading.activityRevision;
    lastActivityRevision_ = reading.activityRevision;
    if (!firstRender && revisionChanged) {
        TarrowHostedContext::compactActivity(this)();
    }
}

void CompactOrvaneStatusView::showStatus(const CompactOrvaneStatusModel& status)
{
    // Visibility is set for both children before either is filled, so the ready state, which has
    // no branch below, leaves both hidden.
    indicator_->setVisible(status.content == CompactOrvaneStatusModel::Content::indicator);
    count_->setVisible(status.content == CompactOrvaneStatusModel::Content::count);
    if (status.content == CompactOrvaneStatusModel::Content::indicator) {
        indicator_->setAccessibleName(status.accessibilityLabel);
        centre(indicator_);
    } else if (status.content == CompactOrvaneStatusModel::Content::count) {
        // The text is set before centring, because the size hint is read there and depends on the
        // digits.
        count_->setText(status.countText);
        count_->setAccessibleName(status.accessibilityLabel);
        centre(count_);
    }
    setAccessibleName(status.accessibilityLabel);
    // The dot isn't a child widget, so it appears or vanishes through a repaint.
    update();
}

void CompactOrvaneStatusView::applyTheme()
{
    count_->setColor(environment().theme.secondaryLabel);
    update();
}

void CompactOrvaneStatusView::paintEvent(QPaintEvent*)
{
    // The children draw themselves; painting here as well would put the dot behind them.
    if (status_.content != CompactOrvaneStatusModel::Content::ready) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(environment().theme.quaternaryLabel);
    painter.drawEllipse(QPointF(side / 2.0, side / 2.0), dotDiameter / 2, dotDiameter / 2);
}
