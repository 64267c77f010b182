/*
 * Pins down the plain value types around the surface: insets, style, ambient colour, feedback,
 * accessory style and backdrop. The tests build values directly and compare them through their own
 * equality operators, so they cover the standard constants as well as which differences make two
 * values unequal. Derived results such as combined colours, gradient stops and playable durations
 * are checked against worked tables. No controller, window or clock takes part.
 */
#include "TarrowKit/TarrowBackdrop.h"
#include "TarrowKit/TarrowFeedback.h"
#include "TarrowSurface/TarrowAmbientColor.h"
#include "TarrowSurface/TarrowAmbientColorBackground.h"
#include "TarrowSurface/TarrowAttachedAccessoryStyle.h"
#include "TarrowSurface/TarrowContentInsets.h"
#include "TarrowSurface/TarrowFeedbackEvent.h"
#include "TarrowSurface/TarrowStyle.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(TarrowInsets, ReducingByAnAmountNeverGoesBelowZero)
{
    // Each edge is reduced on its own and stops at zero: 15 - 14 leaves 1, while 12 - 14 becomes
    // 0.
    EXPECT_EQ((TarrowContentInsets{15, 12, 12, 12}.reducingBy(14)), (TarrowContentInsets{1, 0, 0, 0}));
    EXPECT_EQ((TarrowContentInsets{15, 12, 12, 12}.reducingBy(0)), (TarrowContentInsets{15, 12, 12, 12}));
    // A negative amount is not clamped; it widens each edge, here by 1.
    EXPECT_EQ((TarrowContentInsets{4, 5, 6, 7}.reducingBy(-1)), (TarrowContentInsets{5, 6, 7, 8}));
    EXPECT_EQ(TarrowContentInsets{}, TarrowContentInsets::zero());
    EXPECT_EQ(TarrowEdgeInsets(8), TarrowEdgeInsets(8, 8, 8, 8));
    // The sum of the edges is the same on both sides, so equality has to compare them by position.
    EXPECT_NE(TarrowEdgeInsets(0, 8, 8, 8), TarrowEdgeInsets(8, 0, 8, 8));
    EXPECT_EQ(TarrowEdgeInsets(), TarrowEdgeInsets::zero());
}

TEST(TarrowStyle, StandardValuesAndSprings)
{
    EXPECT_EQ(TarrowStyle::standard(), (TarrowStyle{15, 20, TarrowStyle::standardExpandedContentInsets()}));
    EXPECT_EQ(TarrowStyle::standardExpandedContentInsets(), TarrowEdgeInsets(0, 8, 8, 8));
    // Change the two numbers first and the insets next, to show that both parts take part in
    // equality.
    EXPECT_NE(TarrowStyle::standard(), (TarrowStyle{19, 24, TarrowStyle::standardExpandedContentInsets()}));
    EXPECT_NE(TarrowStyle::standard(), (TarrowStyle{15, 20, TarrowEdgeInsets(8)}));

    // The middle number is the damping fraction, which the transition tests read back from the log
    // as "spring 0.70", "spring 1.00" and "spring 0.85".
    EXPECT_EQ(TarrowStyle::openingAnimation(), TarrowAnimation::spring(0.4, 0.7, 0));
    EXPECT_EQ(TarrowStyle::closingAnimation(), TarrowAnimation::spring(0.4, 1.0, 0));
    EXPECT_EQ(TarrowStyle::conversionAnimation(), TarrowAnimation::spring(0.4, 0.85, 0));
}

TEST(TarrowAmbientColor, LastColourInViewOrderWinsAndNoneNeverClears)
{
    const QColor red(Qt::red), blue(Qt::blue);
    struct Case {
        std::vector<std::optional<QColor>> colors;
        std::optional<QColor> expected;
    };
    // An empty entry is a view without a colour of its own: it is passed over, so {red, none}
    // stays red. The result is empty when no entry holds a colour.
    for (const auto& [colors, expected] : std::initializer_list<Case>{
             {{}, std::nullopt},
             {{std::nullopt, std::nullopt}, std::nullopt},
             {{red}, red},
             {{red, blue}, blue},
             {{blue, red}, red},
             {{red, std::nullopt}, red},
             {{std::nullopt, blue, std::nullopt}, blue},
         }) {
        SCOPED_TRACE(colors.size());
        EXPECT_EQ(TarrowAmbientColor::combined(colors), expected);
    }
}

TEST(TarrowAmbientColorBackground, FadesTheColourOverFourEvenStops)
{
    // A half-transparent input shows that each stop multiplies the colour's own alpha and does not
    // replace it: the first stop has about 0.502 * 0.34 = 0.171.
    const QColor half(200, 100, 50, 128);
    const QGradientStops stops = TarrowAmbientColorBackground{half}.gradientStops();
    const double positions[] = {0, 1.0 / 3, 2.0 / 3, 1};
    const double opacities[] = {0.34, 0.16, 0.06, 0.02};
    // Stops the test before the loop would index past a shorter list.
    ASSERT_EQ(stops.size(), 4);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_DOUBLE_EQ(stops[index].first, positions[index]);
        // rgb() leaves alpha out, so this compares the hue alone and the next line the opacity.
        // The tolerance there absorbs the rounding of QColor's 16-bit alpha.
        EXPECT_EQ(stops[index].second.rgb(), half.rgb());
        EXPECT_NEAR(stops[index].second.alphaF(), half.alphaF() * opacities[index], 1e-4);
    }

    const QLinearGradient gradient = TarrowAmbientColorBackground{half}.gradient(QRectF(10, 20, 100, 50));
    // The gradient runs straight down the middle of the rect: x = 10 + 100 / 2 = 60, from y = 20
    // to 20 + 50 = 70.
    EXPECT_EQ(gradient.start(), QPointF(60, 20));
    EXPECT_EQ(gradient.finalStop(), QPointF(60, 70));
    EXPECT_EQ(gradient.stops(), stops);
}

TEST(TarrowFeedback, RawValuesAndPlayableDurations)
{
    EXPECT_EQ(fromRawValue<TarrowFeedback>("shimmer"), TarrowFeedback::shimmer);
    EXPECT_EQ(fromRawValue<TarrowFeedback>("none"), TarrowFeedback::none);
    // Raw values are case-sensitive, and unknown text gives nullopt, not the none case.
    EXPECT_EQ(fromRawValue<TarrowFeedback>("Shimmer"), std::nullopt);
    EXPECT_EQ(fromRawValue<TarrowFeedback>(""), std::nullopt);
    EXPECT_EQ(allCases<TarrowFeedback>().front(), TarrowFeedback::shimmer);

    // The largest accepted duration. nextafter below yields the very next double, which pins the
    // limit as inclusive to a single step.
    constexpr double longest = 18446744073.709553;
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& [duration, playable] : std::initializer_list<std::pair<double, bool>>{
             {1.1, true},
             {1e-9, true},
             {longest, true},
             {0, false},
             {-1, false},
             {std::nextafter(longest, infinity), false},
             {infinity, false},
             {std::numeric_limits<double>::quiet_NaN(), false},
         }) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(TarrowFeedbackEvent::isPlayable(duration), playable);
    }

    // The members after the tint are left out, so the next two checks read their defaults.
    const TarrowFeedbackEvent shimmer{Uuid::random(), Date{100}, TarrowFeedback::shimmer, 1.1, QColor(Qt::blue)};
    EXPECT_TRUE(shimmer.respectsReduceMotion);
    EXPECT_FALSE(shimmer.repeats);
    EXPECT_EQ(shimmer, shimmer);
    TarrowFeedbackEvent replay = shimmer;
    // The id belongs to equality, so the same feedback sent again under a new id counts as a
    // different event.
    replay.id = Uuid::random();
    EXPECT_NE(replay, shimmer);
    // Start again from the original so that the tint is the sole difference.
    replay = shimmer;
    replay.tint = QColor(Qt::red);
    EXPECT_NE(replay, shimmer);
}

TEST(TarrowAttachedAccessoryStyle, StandardValues)
{
    const auto style = TarrowAttachedAccessoryStyle::standard();
    EXPECT_EQ(style.gap, 8);
    EXPECT_EQ(style.cornerRadius, 16);
    EXPECT_EQ(style.contentInsets, TarrowEdgeInsets(10, 10, 12, 12));
    EXPECT_EQ(style.motion, (TarrowAttachedAccessoryMotion{0.22, 0.16, 0.2, 5}));

    const TarrowAttachedAccessoryStyle configured{6, 15, TarrowEdgeInsets(8, 8, 10, 10),
                                                  TarrowAttachedAccessoryMotion::standard()};
    EXPECT_NE(configured, style);
    // Empty braces for the motion give the same value as
    // TarrowAttachedAccessoryMotion::standard(), so the defaults of that type and its standard
    // values must stay in step.
    EXPECT_EQ(configured, (TarrowAttachedAccessoryStyle{6, 15, {8, 8, 10, 10}, {}}));
}

TEST(TarrowBackdrop, EqualityIsMemberWiseAndNeverAcrossCases)
{
    using Glass = TarrowBackdrop::LiquidGlass;
    using Shading = Glass::Shading;
    const TarrowBackdrop::Vibrancy vibrancy{TarrowBackdrop::Material::sidebar,
                                            TarrowBackdrop::BlendingMode::behindWindow, 0.52};
    const Glass glass{QColor(Qt::white), 0.2, 1, Shading::uniform(QColor(Qt::white))};

    EXPECT_EQ(TarrowBackdrop::solidBlack(), TarrowBackdrop{TarrowBackdrop::Solid{QColor(Qt::black)}});
    // std::get throws if another case is held, so this line also confirms that solidBlack() is a
    // Solid.
    EXPECT_EQ(std::get<TarrowBackdrop::Solid>(TarrowBackdrop::solidBlack().value).color.alpha(), 255);
    EXPECT_NE(TarrowBackdrop::solidBlack(), TarrowBackdrop{TarrowBackdrop::Solid{QColor(Qt::white)}});
    // Black at alpha 128 differs from opaque black: the alpha counts as part of the colour.
    EXPECT_NE(TarrowBackdrop::solidBlack(), TarrowBackdrop{TarrowBackdrop::Solid{QColor(0, 0, 0, 128)}});

    EXPECT_EQ(TarrowBackdrop{vibrancy}, TarrowBackdrop{vibrancy});
    auto darker = vibrancy;
    darker.darkenOpacity = 0.53;
    EXPECT_NE(TarrowBackdrop{darker}, TarrowBackdrop{vibrancy});
    EXPECT_NE(TarrowBackdrop{vibrancy}, TarrowBackdrop::solidBlack());

    EXPECT_EQ(TarrowBackdrop{glass}, TarrowBackdrop{glass});
    // Clear one optional at a time, each on a fresh copy, so that a member left out of the
    // comparison would show up.
    auto unshaded = glass;
    unshaded.shading.reset();
    EXPECT_NE(TarrowBackdrop{unshaded}, TarrowBackdrop{glass});
    auto untinted = glass;
    untinted.tint.reset();
    EXPECT_NE(TarrowBackdrop{untinted}, TarrowBackdrop{glass});

    const Shading uniform = Shading::uniform(QColor(Qt::cyan));
    EXPECT_EQ(uniform, Shading::uniform(QColor(Qt::cyan)));
    // A uniform shading is still a gradient: two stops of one colour at 0 and 1, running from the
    // top centre to the bottom centre in unit coordinates.
    EXPECT_EQ(uniform, (Shading{{{0.0, QColor(Qt::cyan)}, {1.0, QColor(Qt::cyan)}}, QPointF(0.5, 0), QPointF(0.5, 1)}));
    // QPointF's own == treats 1e-13 and 0 as equal, so the shading has to compare its coordinates
    // exactly for this to hold.
    EXPECT_NE(uniform, (Shading{uniform.gradient, QPointF(0.5, 1e-13), QPointF(0.5, 1)}));
}
