/*
 * Launches an AppDelegate on a fake platform and a fake panel surface, then checks the status menu
 * it publishes, the choices it accepts and its launch self-checks. Menus are read back from the
 * record that the fake status item appends to, so the length of that list counts rebuilds; choices
 * go in through the item's onChoice callback. Much of the work is posted to later event-loop
 * turns, so a test has to drain pending events before it looks at results. The self-checks are
 * coroutines waiting on a manual clock, which needs clock steps and drains in alternation.
 */
#include "TarrowApp/AppDelegate.h"

#include "TarrowApp/TarrowLaunchSmoke.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"

#include "FakeTarrowPlatform.h"
#include "FakeTarrowSurface.h"
#include "ManualTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Module "a" is registered first, and the tests rely on it being the active one after launch.
TarrowHostConfiguration twoModules(TarrowModuleSwitcherPlacement placement)
{
    TarrowHostConfiguration host;
    host.branding.hostName = "Notes";
    host.moduleSwitcherPlacement = placement;
    // The list holds character pointers; taking the loop variable as std::string is what makes
    // "Module " + id a string concatenation.
    for (const std::string id : {"a", "b"}) {
        host.registerModule(TarrowModuleDescriptor(id, "Module " + id, "circle", QColor()),
                            std::function<TarrowConfiguration()>([] { return TarrowConfiguration{}; }));
    }
    return host;
}

TarrowHotkey ctrlAltK()
{
    return TarrowHotkey{
        .keyCode = 40, .carbonModifiers = TarrowHotkey::commandMask | TarrowHotkey::optionMask, .keySymbol = "K"};
}

// Separators become "-" so that their position is compared too. A section title appears as plain
// text, which is why "Modules" stands among the commands in the expected lists.
std::vector<std::string> titles(const TarrowStatusMenu& menu)
{
    std::vector<std::string> titles;
    for (const TarrowStatusMenuItem& item : menu.items) {
        titles.push_back(item.kind == TarrowStatusMenuItem::Kind::separator ? "-" : item.title);
    }
    return titles;
}

// The first checked item decides. With nothing checked the result is empty, which compares unequal
// to an expected ID such as "a".
std::optional<std::string> checkedModule(const TarrowStatusMenu& menu)
{
    for (const TarrowStatusMenuItem& item : menu.items) {
        if (item.checked) {
            return item.moduleID;
        }
    }
    return std::nullopt;
}

// Turns the end of a task into something a test can poll: outcome stays empty while the task waits
// and then holds its result. The task is a by-value parameter, so it lives in the coroutine frame,
// but outcome is a reference and must outlive the wait.
QCoro::Task<> storeOutcome(QCoro::Task<bool> task, std::optional<bool>& outcome)
{
    outcome = co_await std::move(task);
}

class AppDelegateTests : public ::testing::Test {
protected:
    // The in-memory store is in place before a test calls launch, so a delegate built there finds
    // it already installed.
    void SetUp() override { TarrowPreferenceStorage::install(platform.defaults); }

    void TearDown() override
    {
        // The delegate goes first and the drain follows, so that work it had already posted runs
        // while the platform fakes still exist.
        delegate.reset();
        runPendingEvents();
    }

    // Builds the delegate over a fake surface; `finishLaunching` starts the coordinator and
    // installs the status item.
    void launch(const TarrowHostConfiguration& host, bool finishLaunching = true)
    {
        delegate = std::make_unique<AppDelegate>(host, platform,
                                                 [this](ModuleHost&, AppState&, std::shared_ptr<CoordinatorBox>) {
                                                     auto fake = std::make_unique<FakeTarrowSurface>();
                                                     // Ownership passes to the caller with the return
                                                     // value; the fixture keeps a plain pointer, which
                                                     // may be used only while the new owner keeps the
                                                     // surface alive.
                                                     surface = fake.get();
                                                     return fake;
                                                 });
        if (finishLaunching) {
            delegate->applicationDidFinishLaunching();
        }
        runPendingEvents();
    }

    // Acts as a click on a menu item, including the drain that lets queued moves and a menu
    // rebuild happen. ASSERT_TRUE leaves only this helper, so the calling test continues after a
    // failure here.
    void choose(TarrowStatusAction action, std::optional<std::string> moduleID = std::nullopt)
    {
        ASSERT_TRUE(delegate->statusItem());
        delegate->statusItem()->onChoice(action, moduleID);
        runPendingEvents();
    }

    // The record belongs to the platform as well as to the status item, so the list survives the
    // delegate and keeps growing over several launches.
    const std::vector<TarrowStatusMenu>& menus() const { return platform.statusItem->menus; }

    // Runs a self-check to its end on the manual clock, in the polling interval's steps.
    bool runOnClock(QCoro::Task<bool> check, double seconds)
    {
        std::optional<bool> outcome;
        QCoro::Task<> storing = storeOutcome(std::move(check), outcome);
        // One second gives at most 20 steps of 0.05 s. Rounding is needed because the division
        // need not give a whole number, and the loop ends early once the check has answered.
        for (int step = 0; step < std::lround(seconds / 0.05) && !outcome; ++step) {
            platform.manualClock().advance(secondsDuration(0.05));
            // The check must wake, look at the panel and begin its next wait before the clock
            // moves again; a single large advance could not serve waits that start after it.
            runPendingEvents();
        }
        EXPECT_TRUE(outcome.has_value()) << "still waiting after " << seconds << " s";
        // A check that never answered is reported above and then counts as failed for the caller.
        return outcome.value_or(false);
    }

    FakeTarrowPlatform platform;
    FakeTarrowSurface* surface = nullptr;
    // Declared after the platform, so it would also be destroyed before it if TearDown had not
    // already released it.
    std::unique_ptr<AppDelegate> delegate;
};

// The number of recorded menus goes 1 after launch, 2 after a new shortcut, still 2 when the same
// shortcut is set again, and 3 after the module switch.
TEST_F(AppDelegateTests, TheMenuIsRebuiltOnTheNextTurnWhenTheShortcutOrTheModuleChanges)
{
    launch(twoModules(TarrowModuleSwitcherPlacement::menuBar));
    ASSERT_EQ(menus().size(), 1u);
    EXPECT_EQ(platform.statusItem->tooltip, "Notes");
    EXPECT_EQ(titles(menus()[0]), (std::vector<std::string>{"Show Notes", "Settings…", "Toggle Stay Expanded", "-",
                                                            "Modules", "Module a", "Module b", "-", "Quit"}));
    EXPECT_EQ(checkedModule(menus()[0]), "a");

    delegate->coordinator().appState().replaceHotkey(ctrlAltK());
    EXPECT_EQ(menus().size(), 1u) << "rebuilt on the next turn, not while the change is published";
    runPendingEvents();
    ASSERT_EQ(menus().size(), 2u);
    // Item 0 is "Show Notes", whose entry displays the global shortcut; its title is the same in
    // both menus.
    EXPECT_NE(menus()[1].items[0].shortcut, menus()[0].items[0].shortcut);

    delegate->coordinator().appState().replaceHotkey(ctrlAltK());
    runPendingEvents();
    EXPECT_EQ(menus().size(), 2u) << "the same shortcut again rebuilds nothing";

    choose(TarrowStatusAction::switchToModule, "b");
    EXPECT_EQ(delegate->moduleHost().activeModuleID(), "b");
    ASSERT_EQ(menus().size(), 3u);
    EXPECT_EQ(checkedModule(menus()[2]), "b");
}

// The module list disappears for two separate reasons, a single module or a placement of none. The
// single-module hosts use default branding, hence "Show Tarrow" where the two-module host has
// "Show Notes".
TEST_F(AppDelegateTests, WhatTheMenuListsDependsOnTheHost)
{
    struct Case {
        std::string name;
        TarrowHostConfiguration host;
        std::vector<std::string> titles;
    };
    TarrowConfiguration noSettings;
    noSettings.topBar.showsSettings = false;
    std::vector<Case> cases{
        {"a single module lists no modules, whatever the placement",
         TarrowHostConfiguration::singleModule(TarrowConfiguration{}),
         {"Show Tarrow", "Settings…", "Toggle Stay Expanded", "-", "Quit"}},
        {"no switcher placement lists no modules",
         twoModules(TarrowModuleSwitcherPlacement::none),
         {"Show Notes", "Settings…", "Toggle Stay Expanded", "-", "Quit"}},
        {"settings hidden in the top bar",
         TarrowHostConfiguration::singleModule(noSettings),
         {"Show Tarrow", "Toggle Stay Expanded", "-", "Quit"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The platform lives through all the cases, so menus left from the previous one would make
        // the count below 2 instead of 1.
        platform.statusItem->menus.clear();
        launch(testCase.host);
        ASSERT_EQ(menus().size(), 1u);
        EXPECT_EQ(titles(menus()[0]), testCase.titles);
        // Without this, the next launch would construct a second delegate while this one still
        // existed, since assigning to the pointer destroys the old object only after the new one
        // has been made.
        delegate.reset();
    }
}

// statusItem() is null for such a host, so code that uses it has to check first. Opening goes
// through the delegate directly instead of through a menu choice.
TEST_F(AppDelegateTests, AHostWithoutTheTrayItemGetsNoneAndThePanelStillWorks)
{
    TarrowHostConfiguration host = twoModules(TarrowModuleSwitcherPlacement::menuBar);
    host.showsMenuBarExtra = false;
    launch(host);
    EXPECT_EQ(platform.statusItemsMade, 0);
    EXPECT_EQ(delegate->statusItem(), nullptr);
    EXPECT_EQ(surface->state(), TarrowState::compact);
    // Neither module brings a shortcut of its own and no cycle shortcut is set, so the one held is
    // the toggle.
    EXPECT_EQ(platform.registrar.held.size(), 1u) << "the global shortcut is registered";
    delegate->showTarrow();
    runPendingEvents();
    EXPECT_EQ(surface->state(), TarrowState::expanded);
}

// The choices run in sequence on one panel: it is expanded first, then kept open, then turned to
// the settings view.
TEST_F(AppDelegateTests, MenuChoicesReachTheCoordinator)
{
    launch(twoModules(TarrowModuleSwitcherPlacement::menuBar));
    ASSERT_EQ(surface->state(), TarrowState::compact);

    choose(TarrowStatusAction::showTarrow);
    EXPECT_EQ(surface->state(), TarrowState::expanded);
    EXPECT_TRUE(delegate->coordinator().appState().isTarrowVisible());

    choose(TarrowStatusAction::toggleKeepOpen);
    EXPECT_TRUE(delegate->coordinator().appState().keepTarrowOpen());
    EXPECT_EQ(menus().size(), 1u) << "the toggle carries no check mark, so nothing is rebuilt";

    choose(TarrowStatusAction::showSettings);
    EXPECT_TRUE(delegate->coordinator().appState().isSettingsView());

    choose(TarrowStatusAction::switchToModule, std::nullopt);
    EXPECT_EQ(delegate->moduleHost().activeModuleID(), "a") << "an item naming no module does nothing";
}

// The argument 20 is the check's own limit in seconds, while only one second of clock time is
// granted here, so passing means the panel moved well before the limit. The first check ends with
// the panel compact again, the second does not.
TEST_F(AppDelegateTests, LaunchSelfChecksPassOnlyWhenThePanelMovesInTime)
{
    launch(TarrowHostConfiguration::singleModule(TarrowConfiguration{}));
    EXPECT_TRUE(runOnClock(delegate->coordinator().runLaunchSmokeTest(20), 1));
    EXPECT_EQ(surface->state(), TarrowState::compact);
    EXPECT_FALSE(delegate->coordinator().appState().isTarrowVisible());

    EXPECT_TRUE(runOnClock(delegate->coordinator().prepareForUISmokeTest(20), 1));
    EXPECT_EQ(surface->state(), TarrowState::expanded) << "the UI check leaves the panel expanded";
}

TEST_F(AppDelegateTests, ALaunchSelfCheckFailsAtItsTimeLimitWhenThePanelNeverPlaces)
{
    // Not started: the first placement never comes.
    launch(TarrowHostConfiguration::singleModule(TarrowConfiguration{}), false);
    std::optional<bool> outcome;
    QCoro::Task<> storing = storeOutcome(delegate->coordinator().runLaunchSmokeTest(20), outcome);
    // 398 steps of 0.05 s make 19.9 s, just under the limit of 20 s. The loop below adds up to 10
    // more steps, reaching 20.4 s at most, so the answer has to come around the limit itself.
    for (int step = 0; step < 398; ++step) {
        platform.manualClock().advance(secondsDuration(0.05));
        runPendingEvents();
    }
    EXPECT_FALSE(outcome.has_value()) << "still waiting before 20 s";
    for (int step = 0; step < 10 && !outcome; ++step) {
        platform.manualClock().advance(secondsDuration(0.05));
        runPendingEvents();
    }
    // An empty optional is not equal to false, so a check that is still waiting fails here just as
    // one that passed would.
    EXPECT_EQ(outcome, false);
}

// A null pointer stands for a variable that is not set. The row with " 1" shows that leading
// blanks are not skipped, and "true" and "yes" do not count as on.
TEST(TarrowLaunchSmokeTests, OnlyTheValueOneSwitchesATestOn)
{
    struct Case {
        const char* exitValue;
        const char* uiValue;
        bool exitTest;
        bool uiTest;
    };
    const std::vector<Case> cases{
        {nullptr, nullptr, false, false}, {"1", nullptr, true, false},   {nullptr, "1", false, true},
        {"1", "1", true, true},           {"true", "yes", false, false}, {"0", " 1", false, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.exitValue ? testCase.exitValue : "unset") + " / "
                     + (testCase.uiValue ? testCase.uiValue : "unset"));
        // Both variables are set or removed in each case, because the environment is shared by the
        // whole process and a value from the previous row would otherwise carry over.
        testCase.exitValue ? qputenv("OPENTARROW_SMOKE_TEST", testCase.exitValue) : qunsetenv("OPENTARROW_SMOKE_TEST");
        testCase.uiValue ? qputenv("OPENTARROW_UI_SMOKE_TEST", testCase.uiValue)
                         : qunsetenv("OPENTARROW_UI_SMOKE_TEST");
        EXPECT_EQ(TarrowLaunchSmoke::runsExitSmokeTest(), testCase.exitTest);
        EXPECT_EQ(TarrowLaunchSmoke::runsUISmokeTest(), testCase.uiTest);
    }
    // Later tests in the same process must not find the values of the last row.
    qunsetenv("OPENTARROW_SMOKE_TEST");
    qunsetenv("OPENTARROW_UI_SMOKE_TEST");
}

} // namespace
