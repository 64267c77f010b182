/*
 * Checks when an app switches between the regular and accessory activation policies as its windows
 * come and go. Presenting a window applies regular at once, while dismissing the last one only
 * schedules accessory for the next event loop turn. A recording policy keeps the order of the
 * requests, and the tests run that turn by hand to look at the state before and after it.
 */
#include "Views/ForegroundSurfaceActivationController.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Policy = TarrowActivationPolicy::Policy;
using Surface = ForegroundSurfaceActivationController::Surface;

// Records a request before answering it, so refused ones appear in the list as well.
class RecordingPolicy : public TarrowActivationPolicy {
public:
    bool setPolicy(Policy policy) override
    {
        applied.push_back(policy);
        return accepts;
    }
    std::vector<Policy> applied;
    bool accepts = true;
};

// Stands in for one event loop turn. Deferred deletions are asked for by type, because the general
// call does not deliver them outside a running loop.
void nextTurn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ForegroundSurfaceActivationController, StaysRegularWhileAnyWindowIsShownAndReturnsAfterOneTurn)
{
    RecordingPolicy policy;
    ForegroundSurfaceActivationController controller(policy);
    controller.present(Surface::settings);
    // Presented twice but dismissed once below. Accessory is still reached at the end, so a
    // surface counts as shown or not shown, however often it was presented.
    controller.present(Surface::settings);
    controller.present(Surface::onboarding);
    controller.dismiss(Surface::settings);
    nextTurn();
    EXPECT_EQ(policy.applied, std::vector{Policy::regular});

    controller.dismiss(Surface::onboarding);
    EXPECT_EQ(policy.applied, std::vector{Policy::regular}) << "not before the next turn";
    nextTurn();
    EXPECT_EQ(policy.applied, (std::vector{Policy::regular, Policy::accessory}));
    EXPECT_EQ(controller.appliedPolicy(), Policy::accessory);
}

TEST(ForegroundSurfaceActivationController, ClosingOneWindowAndOpeningAnotherInOneTurnNeverPassesThroughAccessory)
{
    RecordingPolicy policy;
    ForegroundSurfaceActivationController controller(policy);
    controller.present(Surface::settings);
    controller.dismiss(Surface::settings);
    // Arrives while the return to accessory is still pending, so when the turn comes a window is
    // shown and nothing changes.
    controller.present(Surface::onboarding);
    nextTurn();
    EXPECT_EQ(policy.applied, std::vector{Policy::regular});
}

TEST(ForegroundSurfaceActivationController, DismissingAWindowNeverShownSchedulesNothing)
{
    RecordingPolicy policy;
    ForegroundSurfaceActivationController controller(policy);
    controller.dismiss(Surface::onboarding);
    nextTurn();
    EXPECT_TRUE(policy.applied.empty());
}

TEST(ForegroundSurfaceActivationController, ARefusedChangeIsTriedAgainAtTheNextPresentation)
{
    RecordingPolicy policy;
    policy.accepts = false;
    ForegroundSurfaceActivationController controller(policy);
    controller.present(Surface::settings);
    // A refused request does not count as applied. That is why the next presentation asks for
    // regular again, though a window was already shown.
    EXPECT_EQ(controller.appliedPolicy(), std::nullopt);
    policy.accepts = true;
    controller.present(Surface::onboarding);
    EXPECT_EQ(policy.applied, (std::vector{Policy::regular, Policy::regular}));
    EXPECT_EQ(controller.appliedPolicy(), Policy::regular);
}

TEST(ForegroundSurfaceActivationController, AControllerGoneBeforeTheTurnChangesNothing)
{
    RecordingPolicy policy;
    {
        // The inner scope destroys the controller while its return is pending. The policy lives
        // outside it, so a late call would still be recorded.
        ForegroundSurfaceActivationController controller(policy);
        controller.present(Surface::settings);
        controller.dismiss(Surface::settings);
    }
    nextTurn();
    EXPECT_EQ(policy.applied, std::vector{Policy::regular});
}

} // namespace
