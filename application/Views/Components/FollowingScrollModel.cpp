#include "Views/Components/FollowingScrollModel.h"

#include <algorithm>

bool FollowingScrollModel::isUserDriven(ScrollPhase phase)
{
    return phase == ScrollPhase::tracking || phase == ScrollPhase::interacting || phase == ScrollPhase::decelerating;
}

FollowingScrollModel::ScrollMetrics FollowingScrollModel::metrics(double contentHeight, double visibleTop,
                                                                  double visibleHeight)
{
    return {contentHeight, std::max(0.0, contentHeight - (visibleTop + visibleHeight))};
}

bool FollowingScrollModel::geometryChanged(ScrollMetrics old, ScrollMetrics current)
{
    isNearBottom_ = isNearBottom(current.distanceFromBottom);
    if (isUserDriven(scrollPhase_)) {
        isFollowingLatest_ = isNearBottom_;
        return false;
    }
    return current.contentHeight - old.contentHeight > growthThreshold && isFollowingLatest_;
}

void FollowingScrollModel::phaseChanged(ScrollPhase phase, ScrollMetrics current)
{
    const ScrollPhase old = scrollPhase_;
    scrollPhase_ = phase;
    isNearBottom_ = isNearBottom(current.distanceFromBottom);
    if (isUserDriven(phase) || (phase == ScrollPhase::idle && isUserDriven(old))) {
        isFollowingLatest_ = isNearBottom_;
    }
}
