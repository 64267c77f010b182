/*
 * Exercises a launch-at-login controller against a fake login item and a fake activation source. A
 * test sets the item's status, builds the controller on it, changes the setting or signals an
 * activation, then reads the controller's state, its error message and the fake's log of calls.
 * The controller works on the fixture's own fakes, so a test can change the status behind its
 * back. Refreshes after an activation wait for the event loop, so those tests call processEvents
 * before they look at the result.
 */
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"

#include "Ports/LoginItemError.h"
#include "fake/FakeApplicationActivation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using State = LaunchAtLoginController::State;

// A login item whose status a test sets; each call is logged, and a change may fail.
class FakeLoginItemService final : public LoginItemService {
public:
    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    // An errno value. It stays set until a test changes it, so while it holds a value each
    // register or unregister throws.
    std::optional<int> failure;
    // What the item reports after a failed change.
    std::optional<LoginItemStatus> statusAfterFailure;
    // Mutable because status() is const and still has to log its call.
    mutable std::vector<std::string> calls;

    LoginItemStatus status() const override
    {
        calls.push_back("status");
        return currentStatus;
    }
    void registerLoginItem() override { change("register", LoginItemStatus::enabled); }
    void unregisterLoginItem() override { change("unregister", LoginItemStatus::notRegistered); }
    void openLoginItemsSettings() override { calls.push_back("openSettings"); }

    // Leaves status reads out, so a test compares the changes asked for without depending on how
    // often the controller reads the status.
    std::vector<std::string> changeCalls() const
    {
        std::vector<std::string> changes;
        for (const auto& call : calls) {
            if (call != "status") {
                changes.push_back(call);
            }
        }
        return changes;
    }

private:
    void change(const std::string& name, LoginItemStatus result)
    {
        // Logged before the failure check, so a failed attempt appears in the log as well.
        calls.push_back(name);
        if (failure) {
            // Set before the throw, so a status read made after the error is caught sees it.
            // Without statusAfterFailure the old status stands.
            currentStatus = statusAfterFailure.value_or(currentStatus);
            throw LoginItemError(*failure);
        }
        currentStatus = result;
    }
};

class LaunchAtLoginControllerTest : public testing::Test {
protected:
    FakeLoginItemService service;
    FakeApplicationActivation activation;

    std::unique_ptr<LaunchAtLoginController> makeController()
    {
        return std::make_unique<LaunchAtLoginController>(service, activation);
    }
};

TEST_F(LaunchAtLoginControllerTest, StartsWithTheMappedStatus)
{
    const std::vector<std::pair<LoginItemStatus, State>> cases = {
        {LoginItemStatus::notRegistered, State::disabled},
        {LoginItemStatus::enabled, State::enabled},
        {LoginItemStatus::requiresApproval, State::requiresApproval},
        {LoginItemStatus::notFound, State::unavailable},
    };
    for (const auto& [status, expected] : cases) {
        service.currentStatus = status;
        const auto controller = makeController();
        EXPECT_EQ(controller->state(), expected);
        EXPECT_EQ(controller->errorMessage(), std::nullopt);
    }
}

TEST_F(LaunchAtLoginControllerTest, ChangesOnlyWhatNeedsChanging)
{
    struct Case {
        LoginItemStatus status;
        bool enable;
        std::vector<std::string> changes;
        State state;
    };
    // Two rows are easy to get wrong. An item awaiting approval is not registered again: enabling
    // opens the settings, and the state stays as it was because the fake's settings call changes
    // no status. An item not found is still unregistered when disabled, while one already not
    // registered gets no call.
    const std::vector<Case> cases = {
        {LoginItemStatus::notRegistered, true, {"register"}, State::enabled},
        {LoginItemStatus::notFound, true, {"register"}, State::enabled},
        {LoginItemStatus::enabled, true, {}, State::enabled},
        {LoginItemStatus::requiresApproval, true, {"openSettings"}, State::requiresApproval},
        {LoginItemStatus::enabled, false, {"unregister"}, State::disabled},
        {LoginItemStatus::requiresApproval, false, {"unregister"}, State::disabled},
        {LoginItemStatus::notFound, false, {"unregister"}, State::disabled},
        {LoginItemStatus::notRegistered, false, {}, State::disabled},
    };
    for (const auto& testCase : cases) {
        service.currentStatus = testCase.status;
        // The service is shared by the cases, so calls of the previous case must go first.
        service.calls.clear();
        const auto controller = makeController();
        controller->setEnabled(testCase.enable);
        EXPECT_EQ(service.changeCalls(), testCase.changes) << static_cast<int>(testCase.status) << testCase.enable;
        EXPECT_EQ(controller->state(), testCase.state) << static_cast<int>(testCase.status) << testCase.enable;
    }
}

TEST_F(LaunchAtLoginControllerTest, AFailedChangeShowsTheSystemsReasonUntilTheNextChange)
{
    const auto controller = makeController();
    service.failure = EACCES;
    // The fake logs the attempt, keeps notRegistered and throws, so the state reads disabled and
    // the message is the text for EACCES.
    controller->setEnabled(true);
    EXPECT_EQ(controller->state(), State::disabled);
    EXPECT_EQ(controller->errorMessage(), std::string(std::strerror(EACCES)));

    // The message is cleared before the next attempt, which fails with another state.
    std::vector<std::optional<std::string>> messages;
    const auto subscription =
        controller->errorMessage.observe([&](const auto& message) { messages.push_back(message); });
    service.failure = EIO;
    service.statusAfterFailure = LoginItemStatus::notFound;
    controller->setEnabled(true);
    // One entry for the clearing and one for the new failure, with the empty one in front.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), std::nullopt);
    EXPECT_EQ(controller->state(), State::unavailable);
    EXPECT_EQ(controller->errorMessage(), std::string(std::strerror(EIO)));
}

TEST_F(LaunchAtLoginControllerTest, ActivationRefreshesOnTheNextTurn)
{
    service.currentStatus = LoginItemStatus::enabled;
    const auto controller = makeController();
    service.failure = EACCES;
    // This failure leaves the item enabled and a message standing, which the refresh below has to
    // clear.
    controller->setEnabled(false);
    ASSERT_TRUE(controller->errorMessage().has_value());

    // Removed outside the application, seen when the person comes back.
    service.currentStatus = LoginItemStatus::notRegistered;
    activation.activate();
    // The activation has only scheduled the refresh, so the old state still shows until events are
    // processed.
    EXPECT_EQ(controller->state(), State::enabled);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->state(), State::disabled);
    EXPECT_EQ(controller->errorMessage(), std::nullopt);

    // A refresh that finds the same state keeps the message.
    controller->setEnabled(true);
    // The failure is still set, so enabling has just failed with the item at notRegistered. The
    // refresh therefore finds disabled again and must not wipe the message.
    service.currentStatus = LoginItemStatus::notRegistered;
    activation.activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->errorMessage(), std::string(std::strerror(EACCES)));
}

TEST_F(LaunchAtLoginControllerTest, AnActivationAfterTheControllerIsGoneDoesNothing)
{
    auto controller = makeController();
    activation.activate();
    // Destroyed between the activation and the turn that would have run its refresh. The leftover
    // event must find nothing to do.
    controller.reset();
    EXPECT_EQ(activation.observerCount(), 0u);
    // Drops what was logged while the controller lived, so a single status read by the late
    // refresh would show.
    service.calls.clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(service.calls.empty());
}

} // namespace
