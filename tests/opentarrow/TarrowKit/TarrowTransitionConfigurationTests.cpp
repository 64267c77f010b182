/*
 * Checks the waits and animations a transition configuration derives from its optional fields. An
 * unset field falls back to a default, a set one is used, and negative durations count as zero.
 * The waits come from the durations and the animations from their own fields, so the tests set one
 * group and make sure the other is not affected.
 */
#include "TarrowKit/TarrowTransitionConfiguration.h"
#include "TarrowSurface/TarrowStyle.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

TEST(TarrowTransitionConfiguration, SettleWaitsFollowTheAnimationDuration)
{
    struct Case {
        std::optional<double> animationDuration;
        double settle, open, conversion, intermediateHide;
    };
    // Each wait derives from the settle time, which is 0.4 when no duration is set. Opening adds
    // 0.15 and the intermediate hide takes 0.625 of it: 0.2 gives 0.35 and 0.125. Negative and NaN
    // durations count as 0, which still leaves 0.15 for opening.
    for (const auto& [animationDuration, settle, open, conversion, intermediateHide] : std::initializer_list<Case>{
             {std::nullopt, 0.4, 0.55, 0.4, 0.25},
             {1.0, 1.0, 1.15, 1.0, 0.625},
             {0.2, 0.2, 0.35, 0.2, 0.125},
             {0.0, 0.0, 0.15, 0.0, 0.0},
             {-3.0, 0.0, 0.15, 0.0, 0.0},
             {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.15, 0.0, 0.0},
         }) {
        // -99 only marks the unset row in a failure message; no row uses it as a duration.
        SCOPED_TRACE(animationDuration.value_or(-99));
        TarrowTransitionConfiguration configuration;
        configuration.animationDuration = animationDuration;
        EXPECT_DOUBLE_EQ(configuration.settleAnimationDuration(), settle);
        EXPECT_DOUBLE_EQ(configuration.openSettleDuration(), open);
        EXPECT_DOUBLE_EQ(configuration.conversionSettleDuration(), conversion);
        EXPECT_DOUBLE_EQ(configuration.intermediateHideDuration(), intermediateHide);
    }
}

TEST(TarrowTransitionConfiguration, LayoutGraceFallsBackAndNeverGoesBelowZero)
{
    // A grace of 0 is kept as 0 and not taken for an unset one, which would give 0.6.
    for (const auto& [layoutGraceDuration, expected] : std::initializer_list<std::pair<std::optional<double>, double>>{
             {std::nullopt, 0.6},
             {1.5, 1.5},
             {0.0, 0.0},
             {-1.0, 0.0},
         }) {
        SCOPED_TRACE(layoutGraceDuration.value_or(-99));
        TarrowTransitionConfiguration configuration;
        configuration.layoutGraceDuration = layoutGraceDuration;
        EXPECT_DOUBLE_EQ(configuration.effectiveLayoutGraceDuration(), expected);
        // The grace never changes the settle waits.
        EXPECT_DOUBLE_EQ(configuration.settleAnimationDuration(), 0.4);
    }
}

TEST(TarrowTransitionConfiguration, AbsentAnimationsFallBackToTheStyleSprings)
{
    const TarrowTransitionConfiguration defaults;
    // Spells out every field, so a changed default shows up here.
    EXPECT_EQ(defaults, (TarrowTransitionConfiguration{std::nullopt, std::nullopt, std::nullopt, false, std::nullopt,
                                                       std::nullopt}));
    EXPECT_EQ(defaults.effectiveOpeningAnimation(), TarrowStyle::openingAnimation());
    EXPECT_EQ(defaults.effectiveClosingAnimation(), TarrowStyle::closingAnimation());
    EXPECT_EQ(defaults.effectiveConversionAnimation(), TarrowStyle::conversionAnimation());

    const auto opening = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.3);
    const auto closing = TarrowAnimation::spring(0.2, 0.9);
    const auto conversion = TarrowAnimation::spring(0.5, 0.6);
    // The fifth value is the animation duration: 0.1 gives an opening wait of 0.1 + 0.15 = 0.25,
    // although the opening curve itself runs for 0.3.
    const TarrowTransitionConfiguration configured{opening, closing, conversion, true, 0.1, 0.2};
    EXPECT_EQ(configured.effectiveOpeningAnimation(), opening);
    EXPECT_EQ(configured.effectiveClosingAnimation(), closing);
    EXPECT_EQ(configured.effectiveConversionAnimation(), conversion);
    // The settle waits depend on the duration alone, never on the animations in use.
    EXPECT_DOUBLE_EQ(configured.openSettleDuration(), 0.25);

    // The fallback works field by field: setting the closing animation leaves the opening one at
    // the style's spring.
    TarrowTransitionConfiguration onlyClosing;
    onlyClosing.closingAnimation = closing;
    EXPECT_EQ(onlyClosing.effectiveOpeningAnimation(), TarrowStyle::openingAnimation());
    EXPECT_EQ(onlyClosing.effectiveClosingAnimation(), closing);
    EXPECT_NE(onlyClosing, defaults);
}
