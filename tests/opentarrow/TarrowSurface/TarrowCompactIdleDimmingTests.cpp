/*
 * Checks when the compact content dims after idling and what brings it back. The fixture builds a
 * surface with the wanted dimming and records each published opacity together with the animation
 * in force at that moment; the tests then move the harness clock and compare the record. Opening,
 * activity and expanding each act on the same wait, so the order of calls in a test decides when
 * the next fade is due.
 */
#include "TarrowTestHarness.h"

#include <limits>

namespace {

// Equality covers opacity and animation together, so comparing whole lists also catches an extra
// change or a missing animation.
struct OpacityChange {
    double opacity;
    std::optional<TarrowAnimation> animation;
    bool operator==(const OpacityChange&) const = default;
};

} // namespace

class TarrowDimmingTest : public TarrowTest {
protected:
    void makeWithDimming(std::optional<TarrowCompactIdleDimming> dimming)
    {
        make(Options{.dimming = std::move(dimming)});
        changes.clear();
        subscription = tarrow->compactContentOpacityPublisher().sink([this](const double& opacity) {
            // The animation is read inside the sink because it belongs to the transaction under
            // way while the value is delivered.
            changes.push_back({opacity, TarrowTransaction::current()});
        });
        // Drops what arrived while subscribing, so that the tests see changes made from here on.
        changes.clear();
    }

    std::vector<OpacityChange> changes;
    Subscription subscription;
};

TEST_F(TarrowDimmingTest, StandardDimmingFadesAfterTenIdleSecondsAndActivityRestoresIt)
{
    const auto standard = TarrowCompactIdleDimming::standard();
    makeWithDimming(standard);
    open(TarrowState::compact);
    // The fade falls between 9.3 and 9.5 seconds after open() returns, so part of the ten-second
    // wait has already passed inside open().
    advance(9.3);
    EXPECT_TRUE(changes.empty());
    advance(0.2);
    EXPECT_EQ(changes, (std::vector<OpacityChange>{{0.55, standard.dimAnimation}}));

    tarrow->noteCompactActivity();
    EXPECT_EQ(changes.back(), (OpacityChange{1.0, standard.restoreAnimation}));

    // Activity every few seconds keeps it bright with one waiting task.
    for (int i = 0; i < 5; ++i) {
        advance(4.0);
        tarrow->noteCompactActivity();
    }
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 1.0);
    // Repeated activity must move the existing wait and not add a sleeper per call.
    EXPECT_EQ(clock.sleeperCount(), 1u);
    advance(10.01);
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 0.55);

    // Expanding resets without animation; activity while expanded does nothing.
    changes.clear();
    start(tarrow->expand(std::nullopt));
    advance(1.0);
    EXPECT_EQ(changes.front(), (OpacityChange{1.0, std::nullopt}));
    changes.clear();
    tarrow->noteCompactActivity();
    advance(20.0);
    EXPECT_TRUE(changes.empty());

    // Becoming compact again starts a fresh wait.
    start(tarrow->compact(std::nullopt));
    advance(9.0);
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 1.0);
    // Together 10.7 seconds: the extra leaves room for the transition, as the wait starts once the
    // surface is compact.
    advance(1.7);
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 0.55);
}

TEST_F(TarrowDimmingTest, UnusableOrAbsentDimmingNeverDimsAndNeverWaits)
{
    const auto standard = TarrowCompactIdleDimming::standard();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Without dimming, with a target opacity of 1.0, which would change nothing, or with one that
    // is not a number, no sleeper may be left behind.
    for (const auto& dimming : std::vector<std::optional<TarrowCompactIdleDimming>>{
             std::nullopt, TarrowCompactIdleDimming(10, 1.0, standard.dimAnimation, standard.restoreAnimation),
             TarrowCompactIdleDimming(10, nan, standard.dimAnimation, standard.restoreAnimation)}) {
        makeWithDimming(dimming);
        open(TarrowState::compact);
        tarrow->noteCompactActivity();
        runPending();
        EXPECT_EQ(clock.sleeperCount(), 0u);
        advance(12.0);
        EXPECT_TRUE(changes.empty());
    }
}

TEST_F(TarrowDimmingTest, NegativeValuesDimAtOnceToTransparent)
{
    const auto standard = TarrowCompactIdleDimming::standard();
    // The delay of -1 counts as no wait, and the opacity of -0.2 is raised to 0.
    makeWithDimming(TarrowCompactIdleDimming(-1, -0.2, standard.dimAnimation, standard.restoreAnimation));
    open(TarrowState::compact);
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 0.0);
}
