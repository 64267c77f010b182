/*
 * Resolves the optional settings into the values transitions run with: an absent one takes its
 * default or fallback spring. The two configurable durations are bounded after that choice, and
 * the three settle waits are built on the bounded result.
 */
#include "TarrowKit/TarrowTransitionConfiguration.h"

#include "TarrowKit/TarrowWaitDuration.h"

double TarrowTransitionConfiguration::settleAnimationDuration() const
{
    // A set value of -1 counts as present, so it gives 0 rather than the default 0.4.
    return TarrowWaitDuration::clampedSeconds(animationDuration.value_or(defaultAnimationDuration));
}

double TarrowTransitionConfiguration::openSettleDuration() const
{
    // 0.55 seconds by default; an animation duration of zero still leaves the fade's 0.15.
    return settleAnimationDuration() + fadeDuration;
}

double TarrowTransitionConfiguration::conversionSettleDuration() const
{
    return settleAnimationDuration();
}

double TarrowTransitionConfiguration::intermediateHideDuration() const
{
    // The default 0.4 seconds gives 0.25.
    return settleAnimationDuration() * 0.625;
}

double TarrowTransitionConfiguration::effectiveLayoutGraceDuration() const
{
    return TarrowWaitDuration::clampedSeconds(layoutGraceDuration.value_or(defaultLayoutGraceDuration));
}

TarrowAnimation TarrowTransitionConfiguration::effectiveOpeningAnimation() const
{
    return openingAnimation.value_or(fallbackOpeningAnimation());
}

TarrowAnimation TarrowTransitionConfiguration::effectiveClosingAnimation() const
{
    return closingAnimation.value_or(fallbackClosingAnimation());
}

TarrowAnimation TarrowTransitionConfiguration::effectiveConversionAnimation() const
{
    return conversionAnimation.value_or(fallbackConversionAnimation());
}
