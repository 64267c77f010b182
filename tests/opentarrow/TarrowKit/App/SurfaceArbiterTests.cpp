/*
 * Drives the arbiter that decides which module may expand the panel, using a fake surface and a
 * manual clock. A granted claim expands the panel and returns a token; ending the last claim puts
 * back the state found before the first. The fixture's Owner callbacks connect the arbiter to the
 * surface and pass its steps through a serial queue, so moves never overlap. Claims with a maximum
 * duration also start a watchdog, which tests trigger by letting pending events run and then
 * advancing the clock.
 */
#include "TarrowKit/App/SurfaceArbiter.h"

#include "Support/Wakeup.h"
#include "FakeTarrowSurface.h"
#include "ManualTime.h"
#include "RunTask.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Move = FakeTarrowSurface::Move;
using Priority = TarrowSurfacePriority;

// Runs operations one after another, each after the previous one has finished.
class SerialQueue {
public:
    // Takes the place at the end of the line during the call itself, so operations keep their call
    // order. With A, B and C queued, B waits for A's Wakeup and C for B's.
    QCoro::Task<> run(SurfaceArbiter::SerialOperation operation)
    {
        auto previous = std::exchange(last_, Wakeup::make());
        return runAfter(std::move(previous), last_, std::move(operation));
    }

private:
    static QCoro::Task<> runAfter(std::shared_ptr<Wakeup> previous, std::shared_ptr<Wakeup> finished,
                                  SurfaceArbiter::SerialOperation operation)
    {
        // Null only for the first operation of the queue. Later ones may find a Wakeup that was
        // resumed long ago, and then go straight on.
        if (previous) {
            co_await previous->wait();
        }
        try {
            co_await operation();
        } catch (...) {
            // A failed operation must also wake the next one, or the queue would stand still for
            // good. The exception still reaches the caller that awaits the operation.
            finished->resume();
            throw;
        }
        finished->resume();
    }

    std::shared_ptr<Wakeup> last_;
};

// A move that finishes at once, for tests that need callbacks but no surface.
QCoro::Task<> doNothing()
{
    co_return;
}

class SurfaceArbiterTests : public ::testing::Test {
protected:
    // Compact is the state that claims restore unless a test sets another.
    SurfaceArbiterTests() { surface.setState(TarrowState::compact); }

    // Runs the claim to its end, so it cannot be used while the surface holds transitions. Without
    // maxSeconds the claim has no limit.
    std::optional<TarrowSurfaceToken> begin(std::string moduleID, Priority priority,
                                            std::optional<double> maxSeconds = {})
    {
        TarrowSurfaceClaim claim{std::move(moduleID), priority, std::nullopt};
        if (maxSeconds) {
            claim.maxDuration = secondsDuration(*maxSeconds);
        }
        return runTask(arbiter.begin(claim));
    }
    void end(TarrowSurfaceToken token) { runTask(arbiter.end(token)); }

    ManualClock clock;
    FakeTarrowSurface surface;
    SerialQueue queue;
    std::string activeModule = "notes";
    // Declared last so that it is created after, and destroyed before, the clock, surface and
    // queue that it and its callbacks use.
    SurfaceArbiter arbiter{clock, owner()};

private:
    SurfaceArbiter::Owner owner()
    {
        return SurfaceArbiter::Owner{
            .isUserEngaged = [this] { return surface.isHovering() || surface.isLayoutGraceActive(); },
            .activeModuleID = [this] { return activeModule; },
            .currentState = [this] { return surface.state(); },
            .runSerial = [this](SurfaceArbiter::SerialOperation operation) { return queue.run(std::move(operation)); },
            .expand = [this] { return surface.expand(std::nullopt); },
            .compact = [this] { return surface.compact(std::nullopt); },
            .hide = [this] { return surface.hide(); },
        };
    }
};

TEST_F(SurfaceArbiterTests, EndingTheLastClaimPutsThePanelBackAsItWas)
{
    const struct {
        TarrowState before;
        std::vector<Move> moves;
    } cases[] = {
        {TarrowState::compact, {Move::expand, Move::compact}},
        {TarrowState::hidden, {Move::expand, Move::hide}},
        {TarrowState::expanded, {Move::expand}},
    };
    // The cases share one surface, so the recorded moves are cleared for each. A panel that was
    // already expanded still gets the expand move but needs none to restore it.
    for (const auto& testCase : cases) {
        surface.transitions.clear();
        surface.setState(testCase.before);
        const auto token = begin("notes", Priority::normal);
        ASSERT_TRUE(token.has_value());
        EXPECT_EQ(surface.state(), TarrowState::expanded);
        end(*token);
        EXPECT_EQ(surface.moves(), testCase.moves) << static_cast<int>(testCase.before);
        EXPECT_EQ(surface.state(), testCase.before);
    }
}

// Refused claims leave no gap in the numbering: the three granted ones get 0, 1 and 2 although a
// refusal follows each of them.
TEST_F(SurfaceArbiterTests, TokensCountFromZeroAndRefusalsUseNone)
{
    EXPECT_EQ(begin("notes", Priority::ambient), TarrowSurfaceToken{0});
    EXPECT_EQ(begin("notes", Priority::ambient), std::nullopt) << "equal priority does not displace the top";
    EXPECT_EQ(begin("notes", Priority::normal), TarrowSurfaceToken{1});
    EXPECT_EQ(begin("notes", Priority::normal), std::nullopt);
    EXPECT_EQ(begin("notes", Priority::urgent), TarrowSurfaceToken{2});
    EXPECT_EQ(begin("notes", Priority::urgent), std::nullopt);
}

TEST_F(SurfaceArbiterTests, EndingAClaimWhileOthersRemainDoesNotMoveThePanel)
{
    const auto normal = begin("notes", Priority::normal);
    const auto urgent = begin("notes", Priority::urgent);
    ASSERT_TRUE(normal && urgent);
    end(*urgent);
    // Both grants sent an expand, even though the panel was already open for the second. Ending
    // the urgent claim adds no move because the normal one remains.
    EXPECT_EQ(surface.moves(), (std::vector{Move::expand, Move::expand}));
    end(*urgent);
    end(TarrowSurfaceToken{7});
    EXPECT_EQ(surface.moves().size(), 2U) << "ended or unknown tokens do nothing";
    end(*normal);
    EXPECT_EQ(surface.moves().back(), Move::compact);
    end(*normal);
    EXPECT_EQ(surface.moves().size(), 3U);
}

TEST_F(SurfaceArbiterTests, OnlyUrgentClaimsComeFromAModuleThatIsNotShown)
{
    // "notes" is the active module in the fixture, so "mail" is a module that is not shown.
    EXPECT_EQ(begin("mail", Priority::ambient), std::nullopt);
    EXPECT_EQ(begin("mail", Priority::normal), std::nullopt);
    EXPECT_TRUE(begin("mail", Priority::urgent).has_value());
}

TEST_F(SurfaceArbiterTests, AnEngagedUserIsNeverInterrupted)
{
    surface.setHovering(true);
    EXPECT_EQ(begin("notes", Priority::urgent), std::nullopt);
    surface.setHovering(false);
    surface.setLayoutGraceActive(true);
    EXPECT_EQ(begin("notes", Priority::urgent), std::nullopt);
    surface.setLayoutGraceActive(false);
    EXPECT_TRUE(surface.transitions.empty());

    const auto token = begin("notes", Priority::normal);
    ASSERT_TRUE(token.has_value());
    // Engagement also matters at the end of a claim: the token is given up, but the panel stays
    // open under the user instead of being restored.
    surface.setHovering(true);
    end(*token);
    EXPECT_EQ(surface.moves(), (std::vector{Move::expand}));
    EXPECT_EQ(surface.state(), TarrowState::expanded);
}

TEST_F(SurfaceArbiterTests, AClaimOutlivingItsMaximumIsEndedWithTheWatchdogLine)
{
    const auto token = begin("notes", Priority::normal, 30);
    ASSERT_TRUE(token.has_value());
    // Lets the watchdog begin its sleep on the clock; time advanced before that would not count
    // towards the limit.
    runPendingEvents();
    clock.advance(secondsDuration(29.9));
    runPendingEvents();
    EXPECT_EQ(surface.moves().size(), 1U);

    testing::internal::CaptureStdout();
    // 29.9 and 0.2 make 30.1 seconds, just past the limit of 30.
    clock.advance(secondsDuration(0.2));
    runPendingEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[OpenTarrow] SurfaceArbiter watchdog: claim from 'notes' exceeded 30.0 seconds; auto-releasing\n");
    EXPECT_EQ(surface.moves(), (std::vector{Move::expand, Move::compact}));
    EXPECT_EQ(clock.sleeperCount(), 0U);
    // The watchdog has already ended this claim, so the owner's late end must not restore the
    // panel a second time.
    end(*token);
    EXPECT_EQ(surface.moves().size(), 2U);
}

TEST_F(SurfaceArbiterTests, AClaimEndedInTimeStopsItsWatchdog)
{
    const auto token = begin("notes", Priority::normal, 30);
    runPendingEvents();
    EXPECT_EQ(clock.sleeperCount(), 1U);
    end(*token);
    // The sleeper is gone as soon as end() returns, with no need to run pending events first.
    EXPECT_EQ(clock.sleeperCount(), 0U);
    testing::internal::CaptureStdout();
    clock.advance(secondsDuration(31));
    runPendingEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SurfaceArbiterTests, WatchdogLinesGiveSecondsAsTheShortestDecimalWithAFraction)
{
    // Whole numbers keep one decimal, so 30 gives "30.0", while 2.25 keeps both digits. 0.1 must
    // not show the rounding error of its binary form.
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {{30, "30.0"}, {2, "2.0"}, {2.25, "2.25"}, {0.5, "0.5"}, {0.1, "0.1"}, {90, "90.0"}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(SurfaceArbiter::watchdogLine("m", secondsDuration(testCase.seconds)),
                  std::string("[OpenTarrow] SurfaceArbiter watchdog: claim from 'm' exceeded ") + testCase.shown
                      + " seconds; auto-releasing");
    }
}

TEST_F(SurfaceArbiterTests, LeavingAModuleDropsItsClaimsWithoutMovingThePanel)
{
    // The claim from "notes" comes first and captures compact. "mail" must be urgent, since it is
    // not the active module.
    const auto left = begin("notes", Priority::normal, 30);
    const auto kept = begin("mail", Priority::urgent);
    ASSERT_TRUE(left && kept);
    runPendingEvents();
    arbiter.invalidateClaims("notes");
    runPendingEvents();
    EXPECT_EQ(clock.sleeperCount(), 0U) << "the watchdog stops";
    // The token was dropped with its module, so ending it does nothing; the two moves are the
    // expands of the two grants.
    end(*left);
    EXPECT_EQ(surface.moves().size(), 2U);

    end(*kept);
    EXPECT_EQ(surface.moves().back(), Move::compact) << "the restore state survives other modules' claims";

    surface.transitions.clear();
    const auto claim = begin("notes", Priority::normal);
    // Dropping the last claim leaves the panel expanded but also forgets the restore state, so the
    // next claim records hidden rather than compact.
    arbiter.invalidateClaims("notes");
    EXPECT_EQ(surface.moves(), (std::vector{Move::expand}));
    surface.setState(TarrowState::hidden);
    const auto later = begin("notes", Priority::normal);
    ASSERT_TRUE(later.has_value());
    end(*later);
    EXPECT_EQ(surface.moves().back(), Move::hide) << "a later claim captures a new restore state";
    end(*claim);
    EXPECT_EQ(surface.moves().size(), 3U);
}

TEST_F(SurfaceArbiterTests, ClaimStepsWaitForTheSerialQueue)
{
    surface.holdsTransitions = true;
    // Both tasks are started but not run to the end, so two claims are in progress at the same
    // time; their tokens are collected at the bottom.
    auto first = arbiter.begin(TarrowSurfaceClaim{"notes", Priority::normal, std::nullopt});
    auto second = arbiter.begin(TarrowSurfaceClaim{"notes", Priority::urgent, std::nullopt});
    runPendingEvents();
    EXPECT_EQ(surface.moves(), (std::vector{Move::expand})) << "the second waits while the first expands";
    surface.finishTransitions();
    runPendingEvents();
    EXPECT_EQ(surface.moves().size(), 2U);
    // Holding is switched off before the second expand is released, so that any further move would
    // finish by itself.
    surface.holdsTransitions = false;
    surface.finishTransitions();
    EXPECT_EQ(runTask(std::move(first)), TarrowSurfaceToken{0});
    EXPECT_EQ(runTask(std::move(second)), TarrowSurfaceToken{1});
}

TEST_F(SurfaceArbiterTests, AWatchdogOutlivingItsArbiterEndsQuietly)
{
    // These callbacks capture nothing and run operations directly, so nothing in them depends on
    // the arbiter's lifetime.
    auto owner = SurfaceArbiter::Owner{
        .isUserEngaged = [] { return false; },
        .activeModuleID = [] { return std::string("notes"); },
        .currentState = [] { return TarrowState::compact; },
        .runSerial = [](SurfaceArbiter::SerialOperation operation) { return operation(); },
        .expand = [] { return doNothing(); },
        .compact = [] { return doNothing(); },
        .hide = [] { return doNothing(); },
    };
    {
        // The inner scope destroys the arbiter while its one-second watchdog is asleep. When two
        // seconds pass, the watchdog must neither print nor stay on the clock.
        SurfaceArbiter shortLived(clock, owner);
        EXPECT_TRUE(runTask(shortLived.begin(TarrowSurfaceClaim{"notes", Priority::normal, secondsDuration(1)})));
        runPendingEvents();
    }
    testing::internal::CaptureStdout();
    clock.advance(secondsDuration(2));
    runPendingEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(clock.sleeperCount(), 0U);
}

} // namespace
