/*
 * Drives a HotkeyController against a fake registrar and checks both sides: which handler a press
 * runs, and which ids the registrar saw attempted, held and released. Each test registers
 * shortcuts by name, then presses them by id or by key combination. The ids run through all the
 * tests: they start at 1, go up with each attempt that reaches the registrar, and are not handed
 * out again. The controller is a local in each test, so it goes before the registrar and the call
 * log it uses.
 */
#include "TarrowKit/System/HotkeyController.h"

#include "fake/FakeGlobalHotkeyRegistrar.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t space = 49;
constexpr std::uint32_t k = 40;
// Ctrl is 0x100 and Alt 0x800, so both together are 0x900.
constexpr std::uint32_t ctrlAlt = 0x900;
constexpr std::uint32_t altOnly = 0x800;
constexpr std::int32_t badAccess = 10;

class HotkeyControllerTests : public testing::Test {
protected:
    // Makes a handler that appends its label to calls, so a test can tell which registration fired
    // and in what order. It holds the fixture's this pointer and must not run after the fixture is
    // gone.
    HotkeyController::Handler record(std::string label)
    {
        return [this, label = std::move(label)] { calls.push_back(label); };
    }

    FakeGlobalHotkeyRegistrar registrar;
    std::vector<std::string> calls;
};

TEST_F(HotkeyControllerTests, SameCombinationAgainOnlyReplacesTheHandler)
{
    HotkeyController controller(registrar);
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("first")), 0);
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("second")), 0);

    // One attempt and one install for two registrations: the second call saw the same name and
    // combination and did not go to the registrar. Id 1 therefore stays valid and now runs the
    // second handler.
    EXPECT_EQ(registrar.attemptedIds, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(registrar.installs, 1);
    registrar.press(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST_F(HotkeyControllerTests, ARefusedRebindKeepsTheOldShortcutFiringAndUsesUpAnId)
{
    HotkeyController controller(registrar);
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("old")), 0);
    // Scripts the outcome of the next attempt only; the later registration with K succeeds without
    // any reset.
    registrar.scriptedStatuses = {badAccess};

    EXPECT_EQ(controller.registerHotkey("toggle", space, altOnly, record("new")), badAccess);
    // The new combination is tried before the old one is released. Releasing first would leave the
    // user with no shortcut when the registrar refuses.
    registrar.press(space, ctrlAlt);
    EXPECT_EQ(calls, (std::vector<std::string>{"old"}));
    EXPECT_TRUE(registrar.unregisteredIds.empty());

    // The refused attempt took id 2: the next success gets 3.
    ASSERT_EQ(controller.registerHotkey("toggle", k, ctrlAlt, record("accepted")), 0);
    EXPECT_EQ(registrar.attemptedIds, (std::vector<std::uint32_t>{1, 2, 3}));
    // Id 1 is let go only now that id 3 has been accepted. Id 2 was never held, so it is not
    // released.
    EXPECT_EQ(registrar.unregisteredIds, (std::vector<std::uint32_t>{1}));
    registrar.press(space, ctrlAlt);
    // Simulates a press of id 1 that arrives after its release; it must not reach the old or the
    // new handler. The next press uses the refused combination, which nobody holds.
    registrar.press(1, /*evenIfNotHeld=*/true);
    registrar.press(space, altOnly);
    registrar.press(k, ctrlAlt);
    EXPECT_EQ(calls, (std::vector<std::string>{"old", "accepted"}));
}

// A desktop that binds shortcuts itself learns each one's name and what it is for; its binding
// and the request for its dialog go through the controller, and its changes are told while the
// controller lives.
TEST_F(HotkeyControllerTests, TheRegistrarLearnsNamesAndPurposesAndItsBindingIsPassedOn)
{
    // Held by pointer so that the test can destroy the controller while the registrar lives on.
    auto controller = std::make_unique<HotkeyController>(registrar);
    int changes = 0;
    controller->onBindingChanged = [&changes] { ++changes; };
    ASSERT_EQ(controller->registerHotkey("toggle", space, ctrlAlt, record("toggle"), "Show Orvane"), 0);
    ASSERT_EQ(controller->registerHotkey("cycle", k, ctrlAlt, record("cycle")), 0);
    EXPECT_EQ(registrar.held.at(1).purpose.name, "toggle");
    EXPECT_EQ(registrar.held.at(1).purpose.description, "Show Orvane");
    EXPECT_EQ(registrar.held.at(2).purpose.name, "cycle");
    // The description is optional and arrives empty when left out; the name is passed on either
    // way.
    EXPECT_EQ(registrar.held.at(2).purpose.description, "");

    const GlobalHotkeyBinding desktop{.kind = GlobalHotkeyBinding::Kind::desktop,
                                      .desktopCanConfigure = true,
                                      .triggers = {{"toggle", "Ctrl+Alt+Space"}}};
    registrar.setBinding(desktop);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->binding(), desktop);
    controller->showDesktopSettings();
    EXPECT_EQ(registrar.desktopSettingsShown, 1);

    controller.reset();
    // The registrar outlives the controller here, so the controller has to detach its callback
    // when destroyed. Otherwise this call would reach a dead object.
    registrar.setBinding({});
    EXPECT_EQ(changes, 1) << "a change after the controller went is told to nobody";
}

TEST_F(HotkeyControllerTests, AFailedInstallIsReturnedAndUsesNoId)
{
    HotkeyController controller(registrar);
    registrar.installStatus = GlobalHotkeyRegistrar::noDisplay;
    EXPECT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("toggle")), GlobalHotkeyRegistrar::noDisplay);
    // The install comes before an id is taken, so a failed one leaves the numbering untouched, and
    // the retry below still gets id 1. A refused registration, by contrast, uses its id up.
    EXPECT_TRUE(registrar.attemptedIds.empty());

    registrar.installStatus = 0;
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("toggle")), 0);
    EXPECT_EQ(registrar.attemptedIds, (std::vector<std::uint32_t>{1}));
}

TEST_F(HotkeyControllerTests, UnregisteringLetsShortcutsGoAndTheIdsGoOn)
{
    HotkeyController controller(registrar);
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("toggle")), 0);
    ASSERT_EQ(controller.registerHotkey("cycle", k, ctrlAlt, record("cycle")), 0);
    // An unknown name is ignored and releases nothing.
    controller.unregister("module.none");
    EXPECT_TRUE(registrar.unregisteredIds.empty());
    controller.unregister("cycle");
    EXPECT_EQ(registrar.unregisteredIds, (std::vector<std::uint32_t>{2}));
    // "toggle" is still held, so the handlers must stay installed; they go once unregisterAll has
    // released the last shortcut.
    EXPECT_TRUE(registrar.handlersInstalled());

    controller.unregisterAll();
    EXPECT_TRUE(registrar.held.empty());
    EXPECT_FALSE(registrar.handlersInstalled());

    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("again")), 0);
    // Registering after everything was let go installs the handlers a second time. The numbering
    // carries on: ids 1 and 2 were used, so this attempt gets 3, and a late press of an old id
    // cannot hit the new shortcut.
    EXPECT_EQ(registrar.installs, 2);
    EXPECT_EQ(registrar.attemptedIds.back(), 3u);
    registrar.press(space, ctrlAlt);
    EXPECT_EQ(calls, (std::vector<std::string>{"again"}));
}

TEST_F(HotkeyControllerTests, UnknownIdsAreIgnoredAndAHandlerMayRegisterItsOwnNameAgain)
{
    HotkeyController controller(registrar);
    int presses = 0;
    // The first call inside swaps the stored handler while this one is still running, and the
    // second call still uses this one's captures. The controller must therefore keep the running
    // handler alive until it returns. One press of id 1 gives presses == 1 and moves the shortcut
    // to K; the press of K runs the replacement and gives 2.
    const HotkeyController::Handler rebinding = [&] {
        ++presses;
        // Replaces the very handler that is running, then moves the shortcut.
        controller.registerHotkey("toggle", space, ctrlAlt, [] {});
        controller.registerHotkey("toggle", k, ctrlAlt, [&] { ++presses; });
    };
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, rebinding), 0);
    // Id 99 was never handed out, so even a forced press finds no handler.
    registrar.press(99, /*evenIfNotHeld=*/true);
    registrar.press(1);
    EXPECT_EQ(presses, 1);
    registrar.press(k, ctrlAlt);
    EXPECT_EQ(presses, 2);
}

TEST_F(HotkeyControllerTests, ALostShortcutIsReportedByNameAndCanBeRegisteredAgain)
{
    HotkeyController controller(registrar);
    std::vector<std::pair<std::string, std::int32_t>> lost;
    controller.onRegistrationLost = [&](const std::string& name, std::int32_t status) {
        lost.emplace_back(name, status);
    };
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("toggle")), 0);
    ASSERT_EQ(controller.registerHotkey("cycle", k, ctrlAlt, record("cycle")), 0);

    // The registrar speaks of id 2; the controller has to turn that back into the name "cycle" and
    // pass the status along unchanged.
    registrar.lose(2, GlobalHotkeyRegistrar::keyNotOnKeyboard);
    EXPECT_EQ(lost, (std::vector<std::pair<std::string, std::int32_t>>{{"cycle", -1}}));
    // The lost id is forgotten at once, so a press still on its way runs nothing.
    registrar.press(2, /*evenIfNotHeld=*/true);
    EXPECT_TRUE(calls.empty());

    // The same combination reaches the registrar again rather than counting as held.
    ASSERT_EQ(controller.registerHotkey("cycle", k, ctrlAlt, record("cycle")), 0);
    EXPECT_EQ(registrar.attemptedIds.back(), 3u);
    registrar.press(k, ctrlAlt);
    EXPECT_EQ(calls, (std::vector<std::string>{"cycle"}));
}

TEST_F(HotkeyControllerTests, ReleasingTheControllerLetsEveryShortcutGo)
{
    {
        HotkeyController controller(registrar);
        ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, record("toggle")), 0);
        ASSERT_EQ(controller.registerHotkey("cycle", k, ctrlAlt, record("cycle")), 0);
    }
    EXPECT_TRUE(registrar.held.empty());
    EXPECT_FALSE(registrar.handlersInstalled());
    // The handlers are removed once for the controller, not once per shortcut.
    EXPECT_EQ(registrar.removals, 1);
}

TEST_F(HotkeyControllerTests, PressesFromAnotherThreadRunOnTheMainThread)
{
    HotkeyController controller(registrar);
    QThread* ranOn = nullptr;
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, [&] { ranOn = QThread::currentThread(); }), 0);

    // The press is made wholly on the worker and waited for, so when ranOn is checked the
    // controller has already had the press. It is still null because the handler was only queued
    // for the main thread.
    QThread* worker = QThread::create([&] { registrar.press(1); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(ranOn, nullptr);
    // Delivers the queued call. Without it the handler would not run in this test, which has no
    // running event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

} // namespace
