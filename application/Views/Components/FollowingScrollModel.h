#pragma once

// What a following scroll view decides, without a display: whether growth of its content
// scrolls to the end. The view reports its geometry and the person's scrolling; the model
// answers when a scroll to the bottom is due.
//
// Following stops when the person scrolls (or a scroll they started comes to rest) more than
// 24 points above the end, and resumes when they scroll back within 24 points. Our own
// scrolling and plain growth never change it.
class FollowingScrollModel {
public:
    enum class ScrollPhase { idle, tracking, interacting, decelerating, animating };

    struct ScrollMetrics {
        double contentHeight = 0;
        double distanceFromBottom = 0; // never below 0

        bool operator==(const ScrollMetrics&) const = default;
    };

    static constexpr double nearBottomThreshold = 24;
    static constexpr double growthThreshold = 0.5;

    explicit FollowingScrollModel(bool startsFollowingLatest) : isFollowingLatest_(startsFollowingLatest) {}

    bool isFollowingLatest() const { return isFollowingLatest_; }
    bool isNearBottom() const { return isNearBottom_; }
    ScrollPhase scrollPhase() const { return scrollPhase_; }

    static bool isUserDriven(ScrollPhase phase);
    static bool isNearBottom(double distanceFromBottom) { return distanceFromBottom <= nearBottomThreshold; }
    // The distance of the visible area's end from the content's end, never below 0.
    static ScrollMetrics metrics(double contentHeight, double visibleTop, double visibleHeight);

    // Each returns whether a scroll to the bottom should be scheduled.
    bool appeared() const { return isFollowingLatest_; }
    bool geometryChanged(ScrollMetrics old, ScrollMetrics current);
    void phaseChanged(ScrollPhase phase, ScrollMetrics current);

    // Whether a scheduled scroll, when it runs, should move the view.
    bool scheduledScrollMoves() const { return isFollowingLatest_ && !isUserDriven(scrollPhase_); }

private:
    bool isFollowingLatest_;
    bool isNearBottom_ = true;
    ScrollPhase scrollPhase_ = ScrollPhase::idle;
};
