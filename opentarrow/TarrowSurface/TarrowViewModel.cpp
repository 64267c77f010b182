/*
 * Turns the controller's layout form, notch size, style and state, together with widths and sizes
 * measured by the view, into the chrome's frame, radii and content insets. These are computed
 * afresh on each call, so only the state, the measurements and a waiting hover point are stored.
 * Measurements arrive through the note methods and count only in the state they belong to. Hover
 * samples pass to the controller directly, except in the compact state, where the latest one waits
 * until every enabled slot has been measured.
 */
#include "TarrowSurface/TarrowViewModel.h"

#include "TarrowSurface/Tarrow.h"

#include <algorithm>
#include <cmath>

TarrowViewModel::TarrowViewModel(Tarrow& tarrow) : tarrow_(tarrow), state_(tarrow.state())
{
    // The state was already copied in the initializer list, so a delivery that repeats it changes
    // nothing here.
    stateSubscription_ = tarrow_.statePublisher().sinkRemovingDuplicates([this](const TarrowState& state) {
        if (state != state_) {
            handleStateChange(state);
        }
    });
}

void TarrowViewModel::handleStateChange(TarrowState state)
{
    state_ = state;
    // A point waiting for compact measurements means nothing in another state. The measured widths
    // and their flags are kept, so a later return to compact starts from the last known widths.
    if (state != TarrowState::compact) {
        compactHoverAdmission_ = {};
    }
}

double TarrowViewModel::floatingRadius() const
{
    return TarrowCompactGeometry::floatingRadius(tarrow_.notchSize().height());
}

double TarrowViewModel::topCornerRadius() const
{
    const bool floating = tarrow_.layoutForm() == TarrowChromeForm::floating;
    if (state_ == TarrowState::expanded) {
        // The floating form uses the bottom radius at the top as well, which gives all its corners
        // the same rounding.
        return floating ? tarrow_.style().bottomCornerRadius : tarrow_.style().topCornerRadius;
    }
    return floating ? floatingRadius() : TarrowCompactGeometry::notchTopRadius;
}

double TarrowViewModel::bottomCornerRadius() const
{
    if (state_ == TarrowState::expanded) {
        return tarrow_.style().bottomCornerRadius;
    }
    return tarrow_.layoutForm() == TarrowChromeForm::floating ? floatingRadius()
                                                              : TarrowCompactGeometry::notchBottomRadius;
}

double TarrowViewModel::minWidth() const
{
    if (tarrow_.layoutForm() == TarrowChromeForm::floating) {
        return 0;
    }
    const double notchWidth = tarrow_.notchSize().width();
    return state_ == TarrowState::expanded ? notchWidth + 2 * topCornerRadius()
                                           : notchWidth + 2 * TarrowCompactGeometry::notchSidePadding;
}

double TarrowViewModel::horizontalPadding() const
{
    if (state_ == TarrowState::compact) {
        return tarrow_.layoutForm() == TarrowChromeForm::floating ? floatingRadius()
                                                                  : TarrowCompactGeometry::notchSidePadding;
    }
    return topCornerRadius();
}

double TarrowViewModel::xOffset() const
{
    if (state_ != TarrowState::compact || tarrow_.layoutForm() != TarrowChromeForm::notch) {
        return 0;
    }
    const auto geometry = compactGeometry();
    // Half the difference recentres the gap: with a leading width of 60 and a trailing width of 40
    // the chrome moves by -10, since it reaches 20 further on the leading side.
    return (geometry.trailingWidth - geometry.leadingWidth) / 2;
}

TarrowContentInsets TarrowViewModel::contentInsets() const
{
    if (state_ != TarrowState::expanded) {
        return TarrowContentInsets::zero();
    }
    const auto& style = tarrow_.style();
    const double t = style.topCornerRadius;
    const double b = style.bottomCornerRadius;
    const auto& i = style.expandedContentInsets;
    const bool floating = tarrow_.layoutForm() == TarrowChromeForm::floating;
    // With t = 15, b = 20 and a leading inset of 8, the notch form yields 35 - 23 = 12, while the
    // floating form yields 20 - 23 = -3, which is raised to 0.
    const double reach = floating ? b : t + b;
    const auto atLeastZero = [](double value) { return std::max(value, 0.0); };
    return TarrowContentInsets{
        .top = atLeastZero((floating ? b : t) - i.top),
        .bottom = atLeastZero(b - i.bottom),
        .leading = atLeastZero(reach - (t + i.leading)),
        .trailing = atLeastZero(reach - (t + i.trailing)),
    };
}

TarrowCompactGeometry TarrowViewModel::compactGeometry() const
{
    return TarrowCompactGeometry{
        .form = tarrow_.layoutForm(),
        .notchSize = tarrow_.notchSize(),
        .menubarHeight = tarrow_.menubarHeight(),
        .leadingWidth = tarrow_.disableCompactLeading() ? 0 : compactLeadingWidth_,
        .trailingWidth = tarrow_.disableCompactTrailing() ? 0 : compactTrailingWidth_,
    };
}

TarrowShape TarrowViewModel::notchShape() const
{
    return TarrowShape{tarrow_.layoutForm(), topCornerRadius(), bottomCornerRadius()};
}

double TarrowViewModel::topPadding() const
{
    return tarrow_.layoutForm() == TarrowChromeForm::floating
               ? tarrow_.menubarHeight() + TarrowCompactGeometry::floatingMenubarGap
               : 0;
}

QRectF TarrowViewModel::chromeFrame() const
{
    const QSizeF notch = tarrow_.notchSize();
    const double panelWidth = tarrow_.panelSize().width();
    const bool floating = tarrow_.layoutForm() == TarrowChromeForm::floating;
    // The compact layer: the slots (compact only) either side of a notch-wide or 8-point gap.
    const auto geometry = compactGeometry();
    const bool compact = state_ == TarrowState::compact;
    double layerWidth = floating ? TarrowCompactGeometry::floatingSlotGap : notch.width();
    if (compact) {
        layerWidth += geometry.leadingWidth + geometry.trailingWidth;
    }
    // Hovering takes the menu bar's height; the maximum below keeps the chrome from becoming
    // shorter than the notch if that height is smaller.
    double layerHeight = compact && tarrow_.isHovering() ? tarrow_.menubarHeight() : notch.height();
    if (state_ == TarrowState::expanded) {
        layerWidth = std::max(layerWidth, trackedExpandedSize_.width());
        layerHeight = std::max(layerHeight, trackedExpandedSize_.height());
    }
    // In the expanded notch form, a 200-wide notch, a top radius of 15 and content 400 wide give
    // max(230, 430) = 430; a panel 1000 wide then places the left edge at 285.
    const double width = std::max(minWidth(), layerWidth + 2 * horizontalPadding());
    const double height = std::max(notch.height(), layerHeight);
    return QRectF((panelWidth - width) / 2 + xOffset(), topPadding(), width, height);
}

bool TarrowViewModel::compactHoverMeasurementsReady() const
{
    // A disabled slot adds no width, so hover need not wait for its measurement.
    return (tarrow_.disableCompactLeading() || hasMeasuredCompactLeading_)
           && (tarrow_.disableCompactTrailing() || hasMeasuredCompactTrailing_);
}

void TarrowViewModel::noteCompactLeadingWidth(double width)
{
    // A rejected value leaves the measured flag unset, whereas a width of 0 is a valid measurement
    // and sets it.
    if (state_ != TarrowState::compact || !std::isfinite(width) || width < 0) {
        return;
    }
    // Readiness is read before the flag changes, so that only the step from not ready to ready
    // releases a waiting point.
    const bool wasReady = compactHoverMeasurementsReady();
    compactLeadingWidth_ = width;
    hasMeasuredCompactLeading_ = true;
    reconcilePendingCompactHover(wasReady, compactHoverMeasurementsReady());
}

void TarrowViewModel::noteCompactTrailingWidth(double width)
{
    if (state_ != TarrowState::compact || !std::isfinite(width) || width < 0) {
        return;
    }
    const bool wasReady = compactHoverMeasurementsReady();
    compactTrailingWidth_ = width;
    hasMeasuredCompactTrailing_ = true;
    reconcilePendingCompactHover(wasReady, compactHoverMeasurementsReady());
}

void TarrowViewModel::noteExpandedSize(QSizeF size)
{
    if (state_ != TarrowState::expanded || size == trackedExpandedSize_) {
        return;
    }
    // The size is stored before the controller is told, so a chrome frame computed during that
    // call already uses it.
    trackedExpandedSize_ = size;
    tarrow_.noteExpandedContentSizeChange();
}

void TarrowViewModel::handleHoverEnded()
{
    // Dropping the waiting point keeps a later measurement from reporting a hover after the
    // pointer has left.
    compactHoverAdmission_ = {};
    tarrow_.updateHoverState(false, true);
}

void TarrowViewModel::handleHoverActive(QPointF point)
{
    const bool ready = state_ != TarrowState::compact || compactHoverMeasurementsReady();
    if (!ready) {
        // Each new sample replaces the previous one, and the controller hears nothing until the
        // widths are known.
        compactHoverAdmission_.pendingActivePoint = point;
        return;
    }
    compactHoverAdmission_ = {};
    admitHover(point);
}

void TarrowViewModel::admitHover(QPointF point)
{
    // While expanded, any point passed in counts as within; while compact, the pill's geometry
    // decides; otherwise it stays false.
    bool within = state_ == TarrowState::expanded;
    if (state_ == TarrowState::compact && compactHoverMeasurementsReady()) {
        within = compactGeometry().contains(point, tarrow_.panelSize());
    }
    tarrow_.updateHoverState(true, within);
}

void TarrowViewModel::reconcilePendingCompactHover(bool wasReady, bool isReady)
{
    if (wasReady || !isReady || !compactHoverAdmission_.pendingActivePoint) {
        return;
    }
    // The point is copied out first because the reset on the next line discards the one held in
    // the admission.
    const QPointF point = *compactHoverAdmission_.pendingActivePoint;
    compactHoverAdmission_ = {};
    if (state_ == TarrowState::compact) {
        admitHover(point);
    }
}
