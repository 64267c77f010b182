/*
 * Checks small value types of the kit and the surface one by one: their raw values, equality,
 * defaults and behaviour at the edges of their ranges. The tests share no state. The last one
 * follows values from a published state through two subscriptions, one of which drops repeats.
 */
#include "TarrowKit/TarrowPresentation.h"
#include "TarrowKit/TarrowPublisher.h"
#include "TarrowKit/TarrowSurfaceDriving.h"
#include "TarrowSurface/TarrowCompactActivityAction.h"
#include "TarrowSurface/TarrowCompactIdleDimming.h"
#include "TarrowSurface/TarrowHoverBehavior.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <vector>

// Fails the build if the interface loses its last pure virtual function and could be created on
// its own.
static_assert(std::is_abstract_v<TarrowSurfaceDriving>);

TEST(TarrowPresentation, RawValuesInOrderAndChromeForm)
{
    // The order counts, since each entry is compared with the case at the same index.
    const std::vector<std::string_view> raw{"auto", "notch", "floating"};
    // An assertion rather than an expectation, because the loop below would index past the end of
    // a shorter case list.
    ASSERT_EQ(allCases<TarrowPresentation>().size(), raw.size());
    for (std::size_t index = 0; index < raw.size(); ++index) {
        SCOPED_TRACE(raw[index]);
        const TarrowPresentation presentation = allCases<TarrowPresentation>()[index];
        EXPECT_EQ(rawValue(presentation), raw[index]);
        EXPECT_EQ(fromRawValue<TarrowPresentation>(raw[index]), presentation);
    }
    // Matching is exact: another case, the enumerator's own spelling, a leading space and an empty
    // string are all refused.
    for (const std::string_view unknown : {"Auto", "auto_", " notch", "", "system"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(fromRawValue<TarrowPresentation>(unknown), std::nullopt);
    }

    // Only the automatic form looks at the screen; the other two give the same answer with and
    // without a notch.
    EXPECT_TRUE(isFloating(TarrowPresentation::auto_, false));
    EXPECT_FALSE(isFloating(TarrowPresentation::auto_, true));
    for (const bool screenHasNotch : {false, true}) {
        EXPECT_FALSE(isFloating(TarrowPresentation::notch, screenHasNotch));
        EXPECT_TRUE(isFloating(TarrowPresentation::floating, screenHasNotch));
    }
}

TEST(TarrowHoverBehavior, OptionsCombineByRawValue)
{
    EXPECT_EQ(TarrowHoverBehavior().rawValue, 0);
    EXPECT_TRUE(TarrowHoverBehavior().isEmpty());
    EXPECT_EQ(TarrowHoverBehavior::keepVisible().rawValue, 1);
    EXPECT_EQ(TarrowHoverBehavior::hapticFeedback().rawValue, 2);
    // The options are bits, so combining 1 and 2 gives 3, the same value as all().
    EXPECT_EQ((TarrowHoverBehavior{TarrowHoverBehavior::keepVisible(), TarrowHoverBehavior::hapticFeedback()}),
              TarrowHoverBehavior::all());
    EXPECT_EQ(TarrowHoverBehavior::all(), TarrowHoverBehavior(3));

    const TarrowHoverBehavior keepVisible{TarrowHoverBehavior::keepVisible()};
    EXPECT_TRUE(keepVisible.contains(TarrowHoverBehavior::keepVisible()));
    EXPECT_FALSE(keepVisible.contains(TarrowHoverBehavior::hapticFeedback()));
    // contains() needs every bit of its argument: 1 does not contain 3, while the empty set is
    // contained in anything.
    EXPECT_FALSE(keepVisible.contains(TarrowHoverBehavior::all()));
    EXPECT_TRUE(TarrowHoverBehavior::all().contains(TarrowHoverBehavior::hapticFeedback()));
    EXPECT_TRUE(keepVisible.contains(TarrowHoverBehavior()));
    EXPECT_FALSE(TarrowHoverBehavior().contains(TarrowHoverBehavior::keepVisible()));
}

TEST(TarrowCompactIdleDimming, StandardValuesAndWhenItDims)
{
    const auto standard = TarrowCompactIdleDimming::standard();
    EXPECT_EQ(standard.delay, 10);
    EXPECT_EQ(standard.dimmedOpacity, 0.55);
    EXPECT_EQ(standard.dimAnimation, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeInOut, 0.7));
    EXPECT_EQ(standard.restoreAnimation, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.15));
    EXPECT_TRUE(standard.dimsContent());

    const double infinity = std::numeric_limits<double>::infinity();
    // Content dims only for a finite opacity below 1. So -0.2 still dims, but negative infinity
    // does not, although it is below 1 as well.
    for (const auto& [dimmedOpacity, dims] : std::initializer_list<std::pair<double, bool>>{
             {0.99, true},
             {0, true},
             {-0.2, true},
             {1, false},
             {1.5, false},
             {infinity, false},
             {-infinity, false},
             {std::numeric_limits<double>::quiet_NaN(), false},
         }) {
        SCOPED_TRACE(dimmedOpacity);
        auto dimming = standard;
        dimming.dimmedOpacity = dimmedOpacity;
        EXPECT_EQ(dimming.dimsContent(), dims);
    }

    // A difference in the delay alone must make two values unequal.
    auto later = standard;
    later.delay = 11;
    EXPECT_NE(later, standard);
    EXPECT_EQ(later, (TarrowCompactIdleDimming{11, 0.55, standard.dimAnimation, standard.restoreAnimation}));
}

TEST(TarrowCompactActivityAction, DefaultDoesNothingAndAGivenActionRuns)
{
    // Both must return quietly, whereas calling an empty std::function throws
    // std::bad_function_call.
    TarrowCompactActivityAction()();
    TarrowCompactActivityAction(nullptr)();

    int calls = 0;
    const TarrowCompactActivityAction action([&calls] { ++calls; });
    action();
    action();
    EXPECT_EQ(calls, 2);
}

TEST(TarrowPublisher, DeliversTheCurrentValueThenEveryAssignment)
{
    Published<TarrowState> state(TarrowState::hidden);
    const auto publisher = TarrowPublisher<TarrowState>::of(state);

    std::vector<TarrowState> all, distinct;
    // Subscribing delivers the current value at once, which is why both lists start with hidden
    // before anything is assigned.
    auto allSubscription = publisher.sink([&](const TarrowState& value) { all.push_back(value); });
    auto distinctSubscription =
        publisher.sinkRemovingDuplicates([&](const TarrowState& value) { distinct.push_back(value); });
    state = TarrowState::compact;
    // Assigning an equal value is still published: the plain sink records compact twice, the other
    // one once. Only neighbouring repeats are dropped, so the later return to hidden is delivered
    // to both.
    state = TarrowState::compact;
    state = TarrowState::expanded;
    state = TarrowState::hidden;

    using enum TarrowState;
    EXPECT_EQ(all, (std::vector{hidden, compact, compact, expanded, hidden}));
    EXPECT_EQ(distinct, (std::vector{hidden, compact, expanded, hidden}));

    allSubscription.cancel();
    distinctSubscription.cancel();
    // After the cancellations this assignment must reach neither list, so the sizes stay at 5 and
    // 4.
    state = TarrowState::compact;
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(distinct.size(), 4u);
}
