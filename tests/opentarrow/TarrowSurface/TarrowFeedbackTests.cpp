/*
 * Checks the life of a feedback event on the surface: when it starts, what replaces it and what
 * clears it. A request on a compact surface publishes an event at once, and one that does not
 * repeat is cleared by a timed wait; a request on a hidden surface is kept until the next
 * appearance. Expanding ends repeating feedback, and unplayable requests leave no trace.
 */
#include "TarrowTestHarness.h"

#include <limits>

TEST_F(TarrowTest, FeedbackPlaysAtOnceAndClearsAfterItsDurationUnlessReplaced)
{
    open(TarrowState::compact);
    tarrow->playFeedback(TarrowFeedback::shimmer, Qt::blue, 1.1, false);
    ASSERT_TRUE(tarrow->feedbackEvent());
    const auto first = *tarrow->feedbackEvent();
    EXPECT_EQ(first.effect, TarrowFeedback::shimmer);
    EXPECT_EQ(first.tint, QColor(Qt::blue));
    EXPECT_DOUBLE_EQ(first.startedAt.secondsSince1970, date);
    EXPECT_TRUE(first.respectsReduceMotion);
    // The event lasts 1.1 seconds: it is there at 1.095 and gone at 1.105.
    advance(1.095);
    EXPECT_TRUE(tarrow->feedbackEvent());
    advance(0.01);
    EXPECT_FALSE(tarrow->feedbackEvent());

    // A second request replaces the first and clears one duration after itself.
    tarrow->playFeedback(TarrowFeedback::shimmer, Qt::red, 1.0, false);
    // The first request would clear at 1.0 and the second, made at 0.5, at 1.5. The checks fall at
    // 1.1, between the two, and at 1.51, after both.
    advance(0.5);
    tarrow->playFeedback(TarrowFeedback::shimmer, Qt::green, 1.0, false);
    EXPECT_EQ(tarrow->feedbackEvent()->tint, QColor(Qt::green));
    advance(0.6);
    EXPECT_TRUE(tarrow->feedbackEvent()) << "the first request's clearing leaves the newer one";
    advance(0.41);
    EXPECT_FALSE(tarrow->feedbackEvent());
}

TEST_F(TarrowTest, FeedbackWhileHiddenWaitsForTheNextAppearanceAndKeepsItsId)
{
    tarrow->playFeedback(TarrowFeedback::shimmer, Qt::red, 1.0, false);
    tarrow->playFeedback(TarrowFeedback::shimmer, Qt::blue, 1.0, false);
    EXPECT_FALSE(tarrow->feedbackEvent());
    // Longer than the feedback lasts, to show that its time does not run while it waits.
    advance(2.0);

    std::optional<TarrowFeedbackEvent> replayed;
    auto subscription = tarrow->feedbackEventPublisher().sink([&](const auto& event) {
        // Keeps the last real event and skips the empty values published before it and on
        // clearing.
        if (event) {
            replayed = event;
        }
    });
    start(tarrow->compact(std::nullopt));
    runPending();
    ASSERT_TRUE(replayed);
    EXPECT_EQ(replayed->tint, QColor(Qt::blue)) << "only the second request survives";
    EXPECT_DOUBLE_EQ(replayed->startedAt.secondsSince1970, date) << "started when shown";
    advance(1.01);
    EXPECT_FALSE(tarrow->feedbackEvent());
}

TEST_F(TarrowTest, RepeatingFeedbackStaysUntilTheSurfaceExpands)
{
    open(TarrowState::compact);
    tarrow->playFeedback(TarrowFeedback::shimmer, Qt::blue, 1.0, true);
    // Five full cycles; a play that does not repeat would have cleared after the first.
    advance(5.0);
    EXPECT_TRUE(tarrow->feedbackEvent());
    start(tarrow->expand(std::nullopt));
    runPending();
    EXPECT_FALSE(tarrow->feedbackEvent());

    // Expanding an expanded surface still stops it, the pending one included.
    tarrow->playFeedback(TarrowFeedback::shimmer, Qt::blue, 1.0, true);
    advance(1.0);
    start(tarrow->expand(std::nullopt));
    runPending();
    EXPECT_FALSE(tarrow->feedbackEvent());

    // Pending while hidden: played when opening compact, dropped when opening expanded.
    for (const auto opening : {TarrowState::compact, TarrowState::expanded}) {
        make(Options{});
        tarrow->playFeedback(TarrowFeedback::shimmer, Qt::blue, 1.0, true);
        open(opening);
        EXPECT_EQ(tarrow->feedbackEvent().has_value(), opening == TarrowState::compact);
    }
}

TEST_F(TarrowTest, UnplayableFeedbackIsIgnoredWithoutCountingAsActivity)
{
    make(Options{.dimming = TarrowCompactIdleDimming::standard()});
    open(TarrowState::compact);
    // Dims the content first, because activity would then show itself by raising the opacity to
    // 1.0.
    advance(10.0);
    ASSERT_DOUBLE_EQ(tarrow->compactContentOpacity(), 0.55);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The last value is finite and positive but too long to play, so a check for those two
    // properties alone would let it through.
    for (const double duration : {0.0, -1.0, infinity, nan, 2e10}) {
        tarrow->playFeedback(TarrowFeedback::shimmer, Qt::blue, duration, false);
    }
    // Here the duration is fine and the effect is what makes the request unplayable.
    tarrow->playFeedback(TarrowFeedback::none, Qt::blue, 1.0, false);
    EXPECT_FALSE(tarrow->feedbackEvent());
    EXPECT_DOUBLE_EQ(tarrow->compactContentOpacity(), 0.55);
}
