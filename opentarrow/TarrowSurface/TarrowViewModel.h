#pragma once

#include "Support/Subscription.h"
#include "TarrowSurface/TarrowCompactGeometry.h"
#include "TarrowSurface/TarrowCompactHoverAdmission.h"
#include "TarrowSurface/TarrowContentInsets.h"
#include "TarrowSurface/TarrowShape.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include "TarrowKit/TarrowState.h"

class Tarrow;

// What the surface view decides, without a display: the chrome's radii, widths and offsets
// for the controller's state, the compact pill's geometry from the measured slots, the insets
// handed to the expanded content, which measurements count, and which hover samples reach the
// controller. The view paints and hosts; this class decides. Main thread only.
class TarrowViewModel {
public:
    // The margin each compact slot keeps on its outer side.
    static constexpr double compactSlotOuterMargin = 8;

    explicit TarrowViewModel(Tarrow& tarrow);

    TarrowState state() const { return state_; }
    TarrowViewModel(const TarrowViewModel&) = delete;
    TarrowViewModel& operator=(const TarrowViewModel&) = delete;

    // The chrome for the controller's current state.
    double topCornerRadius() const;
    double bottomCornerRadius() const;
    double minWidth() const;
    // How far the whole chrome moves sideways so the gap between the compact slots stays
    // under the notch.
    double xOffset() const;
    TarrowContentInsets contentInsets() const;
    TarrowCompactGeometry compactGeometry() const;
    TarrowShape notchShape() const;
    // The floating chrome sits below the top bar; the notch chrome hangs from the top edge.
    double topPadding() const;
    // Half of each compact slot's horizontal padding inside the chrome.
    double horizontalPadding() const;
    // The floating form's corner radius in the compact and hidden states.
    double floatingRadius() const;

    // The chrome's frame in the panel for the current state; the expanded content's measured
    // size counts only while expanded.
    QRectF chromeFrame() const;

    // Measurements the view takes of the hosted content.
    void noteCompactLeadingWidth(double width);
    void noteCompactTrailingWidth(double width);
    void noteExpandedSize(QSizeF size);
    double compactLeadingWidth() const { return compactLeadingWidth_; }
    double compactTrailingWidth() const { return compactTrailingWidth_; }
    QSizeF trackedExpandedSize() const { return trackedExpandedSize_; }
    bool compactHoverMeasurementsReady() const;

    // Hover over the chrome and the accessory card, in panel coordinates.
    void handleHoverActive(QPointF point);
    void handleHoverEnded();
    const TarrowCompactHoverAdmission& compactHoverAdmission() const { return compactHoverAdmission_; }

private:
    void admitHover(QPointF point);
    void reconcilePendingCompactHover(bool wasReady, bool isReady);
    void handleStateChange(TarrowState state);

    Tarrow& tarrow_;
    double compactLeadingWidth_ = 0;
    double compactTrailingWidth_ = 0;
    bool hasMeasuredCompactLeading_ = false;
    bool hasMeasuredCompactTrailing_ = false;
    TarrowCompactHoverAdmission compactHoverAdmission_;
    QSizeF trackedExpandedSize_{0, 0};
    // The controller's state, taken while it is assigned, so the view lays out the new state
    // while observers are told.
    TarrowState state_;
    Subscription stateSubscription_;
};
