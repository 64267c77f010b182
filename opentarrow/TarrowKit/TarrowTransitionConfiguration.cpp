#include "TarrowKit/TarrowTransitionConfiguration.h"

namespace {

// Zero or less, and a duration that is not a number, give 0.
double atLeastZero(double seconds)
{
    return seconds > 0 ? seconds : 0.0;
}

} // namespace

double TarrowTransitionConfiguration::settleAnimationDuration() const
{
    return atLeastZero(animationDuration.value_or(defaultAnimationDuration));
}

double TarrowTransitionConfiguration::openSettleDuration() const
{
    return settleAnimationDuration() + fadeDuration;
}

double TarrowTransitionConfiguration::conversionSettleDuration() const
{
    return settleAnimationDuration();
}

double TarrowTransitionConfiguration::intermediateHideDuration() const
{
    return settleAnimationDuration() * 0.625;
}

double TarrowTransitionConfiguration::effectiveLayoutGraceDuration() const
{
    return atLeastZero(layoutGraceDuration.value_or(defaultLayoutGraceDuration));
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
