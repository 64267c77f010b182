/*
 * Runs an AppCoordinator against a fake surface, a manual clock and a scripted shortcut registrar,
 * and checks its queued panel moves, timeouts, module switches, shortcuts and settings. A typical
 * test makes a call, drains pending events and compares the moves the surface recorded, since
 * queued work shows nothing before the drain. Setting holdsTransitions leaves a move unfinished so
 * that others line up behind it, and finishTransitions releases it. Timeouts pass only when the
 * clock is advanced. makeStarted removes the launch placement from the record, so expected moves
 * begin with the test's own.
 */
#include "TarrowKit/App/AppCoordinator.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowModule.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/TarrowActivationPolicy.h"
#include "TarrowKit/App/TarrowBackdropMapping.h"
#include "TarrowKit/App/TarrowConsoleLine.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/TarrowPresentationPinHandle.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/System/HotkeyController.h"
#include "TarrowSurface/TarrowScreens.h"
#include "fake/FakeGlobalHotkeyRegistrar.h"
#include "fake/InMemoryUserDefaults.h"

#include "../System/FakeTarrowDisplayIdentities.h"
#include "FakeTarrowSurface.h"
#include "ManualTime.h"
#include "RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Move = FakeTarrowSurface::Move;
using Policy = TarrowModuleDescriptor::BackgroundPolicy;

// The list is open to tests, which may add screens but must leave at least one, because mainScreen
// takes the front. Observers are dropped, so a change to the list notifies nobody.
class OneScreen final : public TarrowScreens {
public:
    std::vector<TarrowScreen> list{TarrowScreen{.name = "DP-1", .frame = QRect(0, 0, 1000, 800)}};

    std::vector<TarrowScreen> screens() const override { return list; }
    std::optional<TarrowScreen> mainScreen() const override { return list.front(); }
    Subscription observeParameterChanges(std::function<void()>) override { return {}; }
};

// Keeps each policy in order, so a start that applied it twice would show as two entries.
class RecordingActivationPolicy final : public TarrowActivationPolicy {
public:
    std::vector<Policy> policies;
    bool setPolicy(Policy policy) override
    {
        policies.push_back(policy);
        return true;
    }
};

// A module whose hooks a test watches: how often it was built, made ready and asked to
// prepare for being left, and how long that preparation takes.
struct ModuleRecord {
    int builds = 0;
    int readyCalls = 0;
    int expandHookCalls = 0;
    int compactHookCalls = 0;
    int preparations = 0;
    // Empty means the preparation ends without waiting.
    std::optional<Clock::Duration> preparationTime;
    // Not owned; it has to be set whenever preparationTime is, because the module sleeps on it.
    ManualClock* clock = nullptr;
};

// Writes to a record that it shares with the test. The record outlives the module, so the counts
// add up when a module is unloaded and built again.
class RecordingModule final : public TarrowModule {
public:
    RecordingModule(TarrowModuleDescriptor descriptor, TarrowConfiguration configuration,
                    std::shared_ptr<ModuleRecord> record)
        : descriptor_(std::move(descriptor)), configuration_(std::move(configuration)), record_(std::move(record))
    {
        ++record_->builds;
    }

    const TarrowModuleDescriptor& descriptor() const override { return descriptor_; }
    TarrowConfiguration makeConfiguration() override
    {
        // Works on a copy, so each call starts from the configuration the test gave. The three
        // hooks set here replace any the test put there; other settings pass through.
        TarrowConfiguration configuration = configuration_;
        // The hooks hold the record and not the module, so they remain valid after the module
        // itself has been unloaded.
        configuration.onReady = [record = record_](AppCoordinator&) { ++record->readyCalls; };
        configuration.onExpand = [record = record_] { ++record->expandHookCalls; };
        configuration.onCompact = [record = record_] { ++record->compactHookCalls; };
        return configuration;
    }
    QCoro::Task<> prepareForSwitchAway(CancellationToken token) override
    {
        // Counted before the sleep, so a preparation that is cut off later still counts as one.
        ++record_->preparations;
        if (record_->preparationTime) {
            // Passing the token on is what lets a cancellation request reach the sleep.
            QCoro::Task<> sleep = record_->clock->sleep(*record_->preparationTime, token);
            co_await std::move(sleep);
        }
    }

private:
    TarrowModuleDescriptor descriptor_;
    TarrowConfiguration configuration_;
    std::shared_ptr<ModuleRecord> record_;
};

// The tests fill this by position, so the order of ID, policy, shortcut and configuration must
// stay. A module is unloaded when left unless its spec says otherwise.
struct ModuleSpec {
    std::string id;
    Policy policy = Policy::unloadOnSwitchAway;
    std::optional<TarrowHotkey> hotkey;
    TarrowConfiguration configuration;
};

// Ends at once, for a test that cares only about the completion the queue hands back.
QCoro::Task<> nothingToDo()
{
    co_return;
}

TarrowHotkey altSpace()
{
    return TarrowHotkey{.keyCode = 49, .carbonModifiers = TarrowHotkey::optionMask, .keySymbol = "Space"};
}

TarrowHotkey ctrlAltK()
{
    return TarrowHotkey{
        .keyCode = 40, .carbonModifiers = TarrowHotkey::commandMask | TarrowHotkey::optionMask, .keySymbol = "K"};
}

// The members are public because some tests pass the fixture to lambdas as a parameter. The
// coordinator is declared last so that it is destroyed first, while the clock, screens and
// registrar it was given still exist.
class AppCoordinatorTests : public ::testing::Test {
public:
    void TearDown() override
    {
        coordinator.reset();
        runPendingEvents();
        // The appearance object is shared by the whole process, so a scheme set by one test would
        // otherwise still hold in the next.
        TarrowSystemAppearance::shared().setPortalColorScheme(std::nullopt);
    }

    // Builds the coordinator over the modules given (one default module when none), not started.
    void make(std::vector<ModuleSpec> modules = {ModuleSpec{"main"}})
    {
        // Each coordinator starts from fresh stored preferences.
        coordinator.reset();
        // This assignment destroys the previous store, so the coordinator that used it had to be
        // gone already. The new store is installed before the AppState below is created.
        defaults = std::make_unique<InMemoryUserDefaults>();
        TarrowPreferenceStorage::install(*defaults);
        std::vector<TarrowModuleRegistry::Registration> registrations;
        for (auto& spec : modules) {
            auto record = std::make_shared<ModuleRecord>();
            record->clock = &clock;
            // A second make replaces the record under the same ID, so counts begin at zero again
            // and changes to a record must come after make.
            records[spec.id] = record;
            TarrowModuleDescriptor descriptor(spec.id, "Module " + spec.id, "circle", QColor(), spec.hotkey,
                                              spec.policy);
            registrations.push_back(TarrowModuleRegistry::Registration{
                descriptor,
                [descriptor, configuration = spec.configuration, record](std::shared_ptr<TarrowModuleContext>) {
                    return std::make_shared<RecordingModule>(descriptor, configuration, record);
                }});
        }
        // The first spec becomes the starting module. The cycle shortcut and the chrome behaviour
        // are copied in here, so a test has to set them before it calls make.
        auto registry = std::make_shared<TarrowModuleRegistry>(
            std::move(registrations), modules.front().id,
            TarrowModuleRegistry::Settings{.cycleHotkey = cycleHotkey, .chromeBehavior = chromeBehavior}, pinning);
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Environment{clock, screens, identities, activationPolicy}, std::make_unique<AppState>(),
            std::make_unique<HotkeyController>(registrar), std::make_shared<ModuleHost>(std::move(registry)),
            [this](ModuleHost&, AppState&, std::shared_ptr<CoordinatorBox> givenBox) {
                // Keeps the box beyond the coordinator's life, so a test can see that it is
                // emptied when the coordinator goes.
                box = std::move(givenBox);
                auto fake = std::make_unique<FakeTarrowSurface>();
                // The coordinator's side owns the surface; this pointer is good until the
                // coordinator is reset or make runs again.
                surface = fake.get();
                return fake;
            });
    }

    // Builds, starts and lets the first placement run.
    void makeStarted(std::vector<ModuleSpec> modules = {ModuleSpec{"main"}})
    {
        make(std::move(modules));
        coordinator->start();
        runPendingEvents();
        surface->transitions.clear();
    }

    AppState& state() { return coordinator->appState(); }

    std::unique_ptr<InMemoryUserDefaults> defaults;
    ManualClock clock;
    OneScreen screens;
    FakeTarrowDisplayIdentities identities;
    RecordingActivationPolicy activationPolicy;
    FakeGlobalHotkeyRegistrar registrar;
    std::shared_ptr<TarrowPresentationPinning> pinning = TarrowPresentationPinning::make();
    TarrowChromeBehavior chromeBehavior;
    std::optional<TarrowHotkey> cycleHotkey;
    std::map<std::string, std::shared_ptr<ModuleRecord>> records;
    FakeTarrowSurface* surface = nullptr;
    std::shared_ptr<CoordinatorBox> box;
    std::unique_ptr<AppCoordinator> coordinator;
};

// Start-up.

TEST_F(AppCoordinatorTests, StartRunsOnceAndTheHostIsReadyBeforeTheFirstPlacement)
{
    // Uses make and not makeStarted, because the moments between building, starting and the first
    // placement are what is checked.
    make();
    EXPECT_EQ(box->coordinator(), coordinator.get());
    EXPECT_TRUE(registrar.attemptedIds.empty()) << "nothing is registered while the coordinator is built";

    coordinator->start();
    // A second start has to do nothing; otherwise the ready hook would count 2 and the policy
    // would be applied twice.
    coordinator->start();
    EXPECT_EQ(records["main"]->readyCalls, 1);
    EXPECT_EQ(surface->state(), TarrowState::hidden) << "onReady runs before the first placement";
    runPendingEvents();

    // One entry, although start was called twice. The same holds for the single shortcut
    // registration below, as neither a module nor a cycle shortcut exists here.
    EXPECT_EQ(activationPolicy.policies, std::vector{TarrowActivationPolicy::Policy::accessory});
    EXPECT_EQ(registrar.attemptedIds.size(), 1u);
    ASSERT_EQ(surface->moves(), std::vector{Move::compact});
    EXPECT_EQ(surface->transitions[0].screen->name, "DP-1");
    EXPECT_EQ(records["main"]->compactHookCalls, 0) << "the launch placement does not call the compact hook";
    EXPECT_EQ(surface->transitionConfiguration(), AppCoordinator::defaultTransitions());
    ASSERT_EQ(surface->feedbackRequests.size(), 1u);
    EXPECT_EQ(surface->feedbackRequests[0].effect, TarrowFeedback::shimmer);
    EXPECT_EQ(surface->feedbackRequests[0].duration, 1.1);
    EXPECT_EQ(surface->feedbackRequests[0].tint, TarrowSystemAppearance::shared().accentColor());

    // Both moves are queued and run in the one drain below: the panel expands, then compacts,
    // which gives the first call of the compact hook.
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    coordinator->compactTarrow();
    runPendingEvents();
    EXPECT_EQ(records["main"]->compactHookCalls, 1) << "later compacts call it";

    EXPECT_FALSE(surface->onFileDrop()({"file:///tmp/a"})) << "without a drop hook every drop is declined";
    // The box is shared and survives, but it must no longer lead to the destroyed coordinator.
    coordinator.reset();
    EXPECT_EQ(box->coordinator(), nullptr);
}

TEST_F(AppCoordinatorTests, NoShimmerWhenTheChromeAsksForNone)
{
    // Has to come before the coordinator is built, since the registry takes its copy of the
    // behaviour then.
    chromeBehavior.showsLaunchShimmer = false;
    makeStarted();
    EXPECT_TRUE(surface->feedbackRequests.empty());
}

TEST_F(AppCoordinatorTests, AConfigurationAloneMakesTheOneDefaultModule)
{
    defaults = std::make_unique<InMemoryUserDefaults>();
    TarrowPreferenceStorage::install(*defaults);
    int readyCalls = 0;
    TarrowConfiguration configuration;
    configuration.onReady = [&readyCalls](AppCoordinator&) { ++readyCalls; };
    // Uses the constructor that takes a configuration in place of a module host, so the
    // coordinator makes the host and its one module itself.
    coordinator = std::make_unique<AppCoordinator>(
        AppCoordinator::Environment{clock, screens, identities, activationPolicy}, std::make_unique<AppState>(),
        std::make_unique<HotkeyController>(registrar), configuration,
        [](ModuleHost&, AppState&, std::shared_ptr<CoordinatorBox>) { return std::make_unique<FakeTarrowSurface>(); });
    coordinator->start();
    // No drain comes before these checks: the ready hook runs inside start, ahead of the queued
    // placement.
    EXPECT_EQ(coordinator->activeModuleID(), "opentarrow.module.default");
    EXPECT_EQ(readyCalls, 1);
}

// The lifecycle queue.

TEST_F(AppCoordinatorTests, QueuedMovesRunOneAtATimeInOrderAndNoneIsDropped)
{
    makeStarted();
    // With moves held, the first expand cannot finish, so the three requests after it have to wait
    // in the queue.
    surface->holdsTransitions = true;

    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    coordinator->dismissTarrow();
    coordinator->toggleTarrow(TarrowExpansionBehavior::userInitiated());
    coordinator->toggleTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();

    std::vector<Move> seen;
    for (int step = 0; step < 4; ++step) {
        // Exactly one waiting move in each round shows that the next operation does not begin
        // until the one before it has ended.
        ASSERT_EQ(surface->waitingTransitionCount(), 1u) << "step " << step;
        surface->finishTransitions();
        runPendingEvents();
    }
    // Show expands, dismiss hides, the first toggle finds it hidden and expands, the second
    // finds it expanded and compacts.
    EXPECT_EQ(surface->moves(), (std::vector{Move::expand, Move::hide, Move::expand, Move::compact}));
    // A superseded move would mean that a later one overtook it on the surface, which a proper
    // queue rules out.
    for (const auto& transition : surface->transitions) {
        EXPECT_FALSE(transition.superseded);
    }
}

// The shortcut pressed while a result's presentation waits ahead of it in the queue: the
// person saw a compact panel, so the toggle opens it, and it stays open as one the person opened.
TEST_F(AppCoordinatorTests, AToggleAskedForBehindAWaitingPresentationOpensThePanelRatherThanClosingIt)
{
    makeStarted();
    surface->holdsTransitions = true;
    coordinator->showHome(TarrowExpansionBehavior::unattended(secondsDuration(4)));
    // The surface is still compact when this is called, so the toggle is settled as an opening,
    // although the panel will be expanded by the time it runs. That gives a second expand and not
    // a compact; the next two toggles alternate from there.
    coordinator->toggleTarrow(TarrowExpansionBehavior::userInitiated());
    coordinator->toggleTarrow(TarrowExpansionBehavior::userInitiated());
    coordinator->toggleTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    for (int step = 0; step < 4; ++step) {
        surface->finishTransitions();
        runPendingEvents();
    }
    // The result's show, then the toggles: open (already open), close, open.
    EXPECT_EQ(surface->moves(), (std::vector{Move::expand, Move::expand, Move::compact, Move::expand}));
    EXPECT_EQ(surface->state(), TarrowState::expanded);
    EXPECT_TRUE(coordinator->isUserEngaged()) << "opened by the person: nothing closes it by itself";
}

TEST_F(AppCoordinatorTests, AFailingOperationDoesNotStopTheQueue)
{
    makeStarted();
    // The lambda contains no co_await or co_return, so it is an ordinary function and the
    // exception leaves the call itself, before a task exists. The queue has to catch that case
    // too, or the show behind it would never run.
    coordinator->enqueueLifecycle([]() -> QCoro::Task<> { throw std::runtime_error("broken"); });
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    EXPECT_EQ(surface->moves(), std::vector{Move::expand});
}

TEST_F(AppCoordinatorTests, OperationsOfADestroyedCoordinatorEndWithoutEffect)
{
    makeStarted();
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    // The completion outlives the coordinator. It has to settle even though the coordinator is
    // destroyed before the drain, so that code waiting on it is not left hanging.
    const auto completion = coordinator->enqueueLifecycle(nothingToDo);
    coordinator.reset();
    runPendingEvents();
    EXPECT_TRUE(completion->isSettled());
}

TEST_F(AppCoordinatorTests, AClaimBegunWhileAShowIsQueuedIsAdmittedAfterIt)
{
    makeStarted();
    surface->holdsTransitions = true;
    coordinator->showTarrow(TarrowExpansionBehavior::unattended(secondsDuration(10)));
    // The outer optional tells whether the call has returned, the inner one whether it brought a
    // token. Only the return is asserted here, as the subject is the order.
    std::optional<std::optional<TarrowSurfaceToken>> granted;
    // The coroutine takes pointers as parameters and captures nothing: parameters are copied into
    // its frame, whereas captures would live in the lambda object.
    auto claim = [](AppCoordinator* coordinator,
                    std::optional<std::optional<TarrowSurfaceToken>>* granted) -> QCoro::Task<> {
        const TarrowSurfaceClaim claim{"main", TarrowSurfacePriority::normal, std::nullopt};
        QCoro::Task<std::optional<TarrowSurfaceToken>> begun = coordinator->beginTransientPresentation(claim);
        *granted = co_await std::move(begun);
    };
    auto task = claim(coordinator.get(), &granted);
    runPendingEvents();
    EXPECT_EQ(surface->moves(), std::vector{Move::expand});
    EXPECT_FALSE(granted.has_value()) << "the claim waits for the show";
    surface->finishTransitions();
    runPendingEvents();
    // The first release ends the show; this one ends a move that the claim itself may have
    // started.
    surface->finishTransitions();
    runPendingEvents();
    ASSERT_TRUE(granted.has_value());
}

TEST_F(AppCoordinatorTests, ShowSettingsHonoursTheTopBar)
{
    // The table covers three outcomes: the settings view opens, the host handles the request and
    // the panel does not move, or the panel opens on its home view because settings are hidden.
    struct Case {
        const char* name;
        bool showsSettings;
        bool hostHandlesIt;
        TarrowViewMode viewMode;
        std::vector<Move> moves;
    };
    for (const auto& testCase : std::vector<Case>{
             {"settings view", true, false, TarrowViewMode::settings, {Move::expand}},
             {"the host's own settings", true, true, TarrowViewMode::home, {}},
             {"no settings: shown as it is", false, false, TarrowViewMode::home, {Move::expand}},
         }) {
        SCOPED_TRACE(testCase.name);
        int hostRequests = 0;
        TarrowConfiguration configuration;
        configuration.topBar.showsSettings = testCase.showsSettings;
        if (testCase.hostHandlesIt) {
            configuration.topBar.onSettingsRequest = [&hostRequests] { ++hostRequests; };
        }
        makeStarted({ModuleSpec{"main", Policy::unloadOnSwitchAway, std::nullopt, configuration}});
        coordinator->showSettings();
        runPendingEvents();
        EXPECT_EQ(hostRequests, testCase.hostHandlesIt ? 1 : 0);
        EXPECT_EQ(state().viewMode(), testCase.viewMode);
        EXPECT_EQ(surface->moves(), testCase.moves);
        // The configuration's callback refers to hostRequests, which ends with this pass, so the
        // coordinator must not live longer than it.
        coordinator.reset();
    }
}

TEST_F(AppCoordinatorTests, TheStateFollowsTheSurfaceOnTheNextTurn)
{
    makeStarted();
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    EXPECT_TRUE(state().isTarrowVisible());
    // Engagement comes from the userInitiated behaviour of the show.
    EXPECT_TRUE(coordinator->isUserEngaged());

    surface->setDragInFlight(true);
    EXPECT_FALSE(state().isDragInFlight()) << "delivered on a later turn";
    runPendingEvents();
    EXPECT_TRUE(state().isDragInFlight());
    surface->setDragInFlight(false);

    // The surface compacts on its own (the pointer left): the user's open ends with it.
    surface->setState(TarrowState::compact);
    runPendingEvents();
    EXPECT_FALSE(state().isTarrowVisible());
    EXPECT_FALSE(coordinator->isUserEngaged());
}

// Escape and keep-open.

TEST_F(AppCoordinatorTests, EscapeFollowsTheChromeBehaviour)
{
    // Hovering changes the outcome for dismissWhenPointerOutside alone: with the pointer outside
    // the panel hides, with it inside nothing moves.
    struct Case {
        TarrowEscapeBehavior behavior;
        bool hovering;
        std::vector<Move> moves;
    };
    const std::vector<Case> cases{
        {TarrowEscapeBehavior::compact, false, {Move::compact}},
        {TarrowEscapeBehavior::compact, true, {Move::compact}},
        {TarrowEscapeBehavior::dismiss, false, {Move::hide}},
        {TarrowEscapeBehavior::dismiss, true, {Move::hide}},
        {TarrowEscapeBehavior::dismissWhenPointerOutside, false, {Move::hide}},
        {TarrowEscapeBehavior::dismissWhenPointerOutside, true, {}},
    };
    for (const auto& testCase : cases) {
        // The tens show the behaviour and the last digit the hover flag, so a failure names its
        // row.
        SCOPED_TRACE(static_cast<int>(testCase.behavior) * 10 + testCase.hovering);
        chromeBehavior.escapeBehavior = testCase.behavior;
        makeStarted();
        // An unattended show arms a 30 s timer, which gives Escape something to cancel.
        coordinator->showTarrow(TarrowExpansionBehavior::unattended(secondsDuration(30)));
        runPendingEvents();
        ASSERT_TRUE(coordinator->isUnattendedCompactArmed());
        surface->setHovering(testCase.hovering);
        // Drops the expand of the show above, so the comparison sees only what Escape causes.
        surface->transitions.clear();
        coordinator->handleEscapeCommand();
        // Checked before the drain: the timer is already off when the call returns, even though
        // the move itself is still queued.
        EXPECT_FALSE(coordinator->isUnattendedCompactArmed());
        runPendingEvents();
        EXPECT_EQ(surface->moves(), testCase.moves);
        coordinator.reset();
    }
}

TEST_F(AppCoordinatorTests, KeepOpenOffStillStaysExpandedWhilePinned)
{
    makeStarted();
    // Two things can hold the panel open, the stored setting and a pin; it may close on hover exit
    // only when both are off. The setting reaches the surface within the call.
    coordinator->setKeepTarrowOpen(true);
    EXPECT_TRUE(surface->staysExpandedOnHoverExit());
    auto pin = pinning->pin("test");
    runPendingEvents();
    coordinator->setKeepTarrowOpen(false);
    EXPECT_FALSE(state().keepTarrowOpen());
    EXPECT_TRUE(surface->staysExpandedOnHoverExit()) << "the pin holds the panel open";
    // Destroying the handle releases the pin. That news arrives on a later turn, hence the drain
    // before the last check.
    pin.reset();
    runPendingEvents();
    EXPECT_FALSE(surface->staysExpandedOnHoverExit());

    coordinator->toggleKeepTarrowOpen();
    EXPECT_TRUE(state().keepTarrowOpen());
    EXPECT_TRUE(surface->staysExpandedOnHoverExit());
}

// Unattended expansions.

TEST_F(AppCoordinatorTests, UnattendedTimelines)
{
    // Event times count from the show and must ascend, because the loop advances the clock by the
    // difference to the previous event.
    struct Case {
        const char* name;
        double timeout;
        std::function<void(AppCoordinatorTests&)> before;
        // Seconds after the show, and what happens then.
        std::vector<std::pair<double, std::function<void(AppCoordinatorTests&)>>> events;
        double runFor;
        std::vector<Move> moves;
    };
    auto hoverIn = [](AppCoordinatorTests& test) { test.surface->setHovering(true); };
    auto hoverOut = [](AppCoordinatorTests& test) { test.surface->setHovering(false); };
    auto showAgain = [](AppCoordinatorTests& test) {
        test.coordinator->showTarrow(TarrowExpansionBehavior::unattended(secondsDuration(4)));
    };
    // std::function needs copyable callables, and a pin handle held by unique_ptr cannot be
    // copied. The shared holder lets the lambda be copied while the loop can still release the
    // pin.
    std::shared_ptr<std::unique_ptr<TarrowPresentationPinHandle>> pin =
        std::make_shared<std::unique_ptr<TarrowPresentationPinHandle>>();
    auto takePin = [pin](AppCoordinatorTests& test) { *pin = test.pinning->pin("test"); };
    // Rows that differ only in runFor look just before and just after a deadline. With a second
    // show at 3 s and a timeout of 4 s the deadline moves from 4 s to 7 s, so nothing has closed
    // at 6.9 s and the panel has compacted at 7.1 s.
    const std::vector<Case> cases{
        {"no interaction compacts after the timeout", 4, {}, {}, 3.9, {Move::expand}},
        {"no interaction compacts after the timeout", 4, {}, {}, 4.1, {Move::expand, Move::compact}},
        {"hovering cancels for good", 4, {}, {{1, hoverIn}, {2, hoverOut}}, 10, {Move::expand}},
        {"kept open arms nothing",
         4,
         [](auto& test) { test.coordinator->setKeepTarrowOpen(true); },
         {},
         10,
         {Move::expand}},
        {"opened by the user arms nothing",
         4,
         [](auto& test) {
             test.coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
             runPendingEvents();
             // Drops the expand of the user's own show, so the single expected expand is the
             // unattended one that follows.
             test.surface->transitions.clear();
         },
         {},
         10,
         {Move::expand}},
        {"a negative timeout compacts at once", -3, {}, {}, 0.05, {Move::expand, Move::compact}},
        {"a second show moves the deadline", 4, {}, {{3, showAgain}}, 6.9, {Move::expand, Move::expand}},
        {"a second show moves the deadline", 4, {}, {{3, showAgain}}, 7.1, {Move::expand, Move::expand, Move::compact}},
        {"a pin taken while armed cancels", 4, {}, {{1, takePin}}, 10, {Move::expand}},
        {"a pin held before the show prevents arming", 4, takePin, {}, 10, {Move::expand}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.name) + " after " + std::to_string(testCase.runFor));
        makeStarted();
        if (testCase.before) {
            testCase.before(*this);
        }
        coordinator->showTarrow(TarrowExpansionBehavior::unattended(secondsDuration(testCase.timeout)));
        runPendingEvents();
        double elapsed = 0;
        for (const auto& [at, event] : testCase.events) {
            advanceInSteps(clock, at - elapsed);
            elapsed = at;
            event(*this);
            runPendingEvents();
        }
        // Covers what is left after the last event: with an event at 3 s and runFor 6.9 this
        // advances 3.9 s.
        advanceInSteps(clock, testCase.runFor - elapsed);
        EXPECT_EQ(surface->moves(), testCase.moves);
        // The pinning object is shared by all the cases, so a pin left in place would keep the
        // next case from arming its timer.
        pin->reset();
        coordinator.reset();
        runPendingEvents();
    }
}

TEST_F(AppCoordinatorTests, AUserShowCancelsTheTimerAtOnceButAnAutoCompactQueuedBeforeStillRuns)
{
    makeStarted();
    coordinator->showTarrow(TarrowExpansionBehavior::unattended(secondsDuration(4)));
    runPendingEvents();
    ASSERT_TRUE(coordinator->isUnattendedCompactArmed());
    surface->holdsTransitions = true;
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    // The call itself stops the timer; no event has run in between.
    EXPECT_FALSE(coordinator->isUnattendedCompactArmed()) << "cancelled before the show runs";
    surface->holdsTransitions = false;
    surface->finishTransitions();
    runPendingEvents();
    // Five seconds pass the original deadline of 4 s, and the two expands below show that no
    // compact came of it.
    advanceInSteps(clock, 5);
    EXPECT_EQ(surface->moves(), (std::vector{Move::expand, Move::expand}));

    // The deadline fires while a held move waits: the compact it queues runs before the show
    // queued after it, which then opens the panel again.
    coordinator->compactTarrow();
    runPendingEvents();
    coordinator->showTarrow(TarrowExpansionBehavior::unattended(secondsDuration(1)));
    runPendingEvents();
    surface->transitions.clear();
    surface->holdsTransitions = true;
    // This operation occupies the queue. The 1 s deadline then passes at 1.1 s and adds a compact
    // behind it, and the user's show comes third. A show can cancel a timer that is still running
    // but not a compact already queued, so the moves are expand, compact, expand.
    coordinator->enqueueLifecycle([this] { return surface->expand(std::nullopt); });
    runPendingEvents();
    advanceInSteps(clock, 1.1);
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    surface->holdsTransitions = false;
    surface->finishTransitions();
    runPendingEvents();
    EXPECT_EQ(surface->moves(), (std::vector{Move::expand, Move::compact, Move::expand}));
    EXPECT_TRUE(coordinator->isUserEngaged());
}

// Modules.

TEST_F(AppCoordinatorTests, SwitchingModulesRunsTheirHooks)
{
    // Only "a" stays resident; "b" and "c" are unloaded when left, which decides the preparation
    // and rebuild counts below.
    makeStarted({ModuleSpec{"a", Policy::stayResident}, ModuleSpec{"b"}, ModuleSpec{"c"}});
    EXPECT_EQ(records["a"]->readyCalls, 1);

    // Compact: idle dimming is lifted and no expansion hook runs.
    coordinator->switchModule("b");
    runPendingEvents();
    EXPECT_EQ(coordinator->activeModuleID(), "b");
    EXPECT_EQ(surface->compactActivityCount, 1);
    EXPECT_EQ(records["b"]->expandHookCalls, 0);
    EXPECT_EQ(records["b"]->readyCalls, 1);
    EXPECT_EQ(records["a"]->preparations, 1) << "a resident module prepares for being left";

    // Expanded: the new module's expansion hook runs once.
    coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
    runPendingEvents();
    coordinator->switchModule("c");
    runPendingEvents();
    EXPECT_EQ(records["c"]->expandHookCalls, 1);
    EXPECT_EQ(records["b"]->preparations, 0) << "an unloaded module is not asked";

    // The cycle wraps from the last to the first; the resident module keeps its ready record,
    // the unloaded one is made ready again.
    coordinator->cycleModule();
    runPendingEvents();
    EXPECT_EQ(coordinator->activeModuleID(), "a");
    EXPECT_EQ(records["a"]->readyCalls, 1);
    coordinator->switchModule("b");
    runPendingEvents();
    EXPECT_EQ(records["b"]->readyCalls, 2);
    // Leaving "b" for "c" unloaded it, so returning builds it a second time, and the shared record
    // holds both builds.
    EXPECT_EQ(records["b"]->builds, 2);

    // Unknown and active ids change nothing.
    surface->transitions.clear();
    coordinator->switchModule("b");
    // An ID that no module has must leave "b" active, just like the switch to the module already
    // active.
    coordinator->switchModule("nowhere");
    runPendingEvents();
    EXPECT_EQ(coordinator->activeModuleID(), "b");
}

TEST_F(AppCoordinatorTests, CyclingOneModuleDoesNothing)
{
    makeStarted();
    coordinator->cycleModule();
    runPendingEvents();
    EXPECT_EQ(coordinator->activeModuleID(), "main");
    // A switch on a compact panel raises this count, so zero shows that no switch was carried out.
    EXPECT_EQ(surface->compactActivityCount, 0);
}

TEST_F(AppCoordinatorTests, ASwitchToAModuleWithoutSettingsLeavesTheSettingsView)
{
    TarrowConfiguration noSettings;
    noSettings.topBar.showsSettings = false;
    makeStarted({ModuleSpec{"a"}, ModuleSpec{"b", Policy::unloadOnSwitchAway, std::nullopt, noSettings}});
    // Starts on the settings view with a status showing, so the switch has both to clear: "b"
    // offers no settings to stay on.
    state().viewMode = TarrowViewMode::settings;
    state().showStatus("note", TarrowStatusSeverity::info);
    coordinator->switchModule("b");
    runPendingEvents();
    EXPECT_EQ(state().viewMode(), TarrowViewMode::home);
    EXPECT_FALSE(state().status().has_value());
}

TEST_F(AppCoordinatorTests, ASlowPreparationIsCutOffAfterTwoSecondsWithOneLine)
{
    makeStarted({ModuleSpec{"slow", Policy::stayResident}, ModuleSpec{"b"}});
    // Set after makeStarted, which creates the record. The module shares it and reads the time
    // when its preparation begins.
    records["slow"]->preparationTime = secondsDuration(10);

    testing::internal::CaptureStdout();
    coordinator->switchModule("b");
    runPendingEvents();
    EXPECT_EQ(coordinator->activeModuleID(), "b") << "the switch does not wait for the preparation";
    // Three seconds exceed the 2 s allowance but not the 10 s the preparation asks for, so it is
    // the allowance that ends it.
    advanceInSteps(clock, 3);
    const std::string output = testing::internal::GetCapturedStdout();
    // The whole output is compared, so a second line would fail the test as well.
    EXPECT_EQ(output, "[OpenTarrow] prepareForSwitchAway[slow] exceeded 2.0 seconds; cancellation requested\n");
}

// Shortcuts.

TEST_F(AppCoordinatorTests, TheToggleShortcutTogglesUnlessOneIsBeingRecorded)
{
    makeStarted();
    // No module or cycle shortcut is configured, so the first registration is the toggle.
    const std::uint32_t toggleID = registrar.attemptedIds.front();
    registrar.press(toggleID);
    runPendingEvents();
    EXPECT_EQ(surface->moves(), std::vector{Move::expand});

    // While a shortcut is being recorded the press must be ignored; a second toggle would
    // otherwise add a compact to the moves.
    state().isRecordingHotkey = true;
    registrar.press(toggleID);
    runPendingEvents();
    EXPECT_EQ(surface->moves(), std::vector{Move::expand});
}

// `orvane --toggle-panel` takes the shortcut's own path: it toggles on a later turn, twice closes
// again, and does nothing while a shortcut is being recorded.
TEST_F(AppCoordinatorTests, AToggleAskedFromOutsideRunsTheShortcutsTogglePath)
{
    makeStarted();
    coordinator->toggleTarrowAsShortcut();
    // Looked at before the drain, when the toggle has been asked for but has not run.
    EXPECT_TRUE(surface->moves().empty()) << "like a press, it acts on a later turn";
    runPendingEvents();
    EXPECT_EQ(surface->moves(), std::vector{Move::expand});
    coordinator->toggleTarrowAsShortcut();
    runPendingEvents();
    EXPECT_EQ(surface->moves(), (std::vector{Move::expand, Move::compact}));

    state().isRecordingHotkey = true;
    coordinator->toggleTarrowAsShortcut();
    runPendingEvents();
    EXPECT_EQ(surface->moves(), (std::vector{Move::expand, Move::compact}));
}

// A panel opened from the keyboard or by a command the person gave takes the keyboard once it is
// open, so that Tab and Escape work at once; one that opens by itself, or closes, does not.
TEST_F(AppCoordinatorTests, OnlyAPanelThePersonOpensFromTheKeyboardTakesTheKeyboardOnceOpen)
{
    using Keyboard = AppCoordinator::Keyboard;
    makeStarted();
    const std::uint32_t toggleID = registrar.attemptedIds.front();
    registrar.press(toggleID);
    runPendingEvents();
    // The list stores the surface's state at the moment the keyboard was taken, so an expanded
    // entry also proves that the panel was open by then.
    EXPECT_EQ(surface->keyboardTakenIn, std::vector{TarrowState::expanded}) << "the shortcut";
    registrar.press(toggleID);
    runPendingEvents();
    EXPECT_EQ(surface->keyboardTakenIn.size(), 1u) << "the shortcut closing the panel";

    // The user-initiated rows show that the behaviour alone is not enough: the keyboard moves only
    // where takenByThePanel is passed.
    struct Case {
        const char* opening;
        std::function<void()> open;
        bool takesTheKeyboard;
    };
    const Case cases[] = {
        {"a result opening the panel by itself",
         [&] { coordinator->showHome(TarrowExpansionBehavior::unattended(secondsDuration(4))); }, false},
        {"a result the person waits for", [&] { coordinator->showHome(TarrowExpansionBehavior::userInitiated()); },
         false},
        {"a later start",
         [&] { coordinator->showTarrow(TarrowExpansionBehavior::userInitiated(), Keyboard::takenByThePanel); }, true},
        {"files handed over",
         [&] { coordinator->showHome(TarrowExpansionBehavior::userInitiated(), Keyboard::takenByThePanel); }, true},
        {"a toggle asked for without the keyboard",
         [&] { coordinator->toggleTarrow(TarrowExpansionBehavior::userInitiated()); }, false},
    };
    for (const Case& each : cases) {
        // Counts against the previous total because the list grows over the rows.
        const std::size_t before = surface->keyboardTakenIn.size();
        each.open();
        runPendingEvents();
        ASSERT_EQ(surface->state(), TarrowState::expanded) << each.opening;
        EXPECT_EQ(surface->keyboardTakenIn.size(), before + (each.takesTheKeyboard ? 1 : 0)) << each.opening;
        // Closes the panel so that the next row really opens it; closing must not take the
        // keyboard either.
        coordinator->compactTarrow();
        runPendingEvents();
    }
    // Three in total: the shortcut at the start, the later start and the files handed over.
    EXPECT_EQ(surface->keyboardTakenIn, std::vector(3, TarrowState::expanded));
}

// What changes by itself is told to a screen reader once the panel shows it: after the
// presentations queued before.
TEST_F(AppCoordinatorTests, AnAnnouncementIsToldOnceThePresentationsBeforeItHaveRun)
{
    makeStarted();
    coordinator->showHome(TarrowExpansionBehavior::unattended(secondsDuration(4)));
    coordinator->announce("Summary");
    // The announcement waits in turn behind the show, so nothing has been told before the drain.
    EXPECT_TRUE(surface->announcements.empty());
    runPendingEvents();
    EXPECT_EQ(surface->announcements, std::vector<std::string>{"Summary"});
    EXPECT_EQ(surface->state(), TarrowState::expanded);
}

// The registrar learns what each shortcut is for (the desktop's dialog shows it); its binding
// reaches the shell state; when the desktop takes the shortcuts over, those the grabs refused
// are registered again, so a refusal of the grabs does not outlive them.
TEST_F(AppCoordinatorTests, TheRegistrarsBindingReachesTheStateAndATakeoverRegistersAgain)
{
    cycleHotkey = ctrlAltK();
    // Scripted statuses are used in the order of registration. The toggle comes first and is
    // refused; the cycle shortcut has no scripted status left and succeeds, so it is the only one
    // held.
    registrar.scriptedStatuses = {10};
    make();
    EXPECT_EQ(state().hotkeyBinding(), GlobalHotkeyBinding{});
    coordinator->start();
    runPendingEvents();
    ASSERT_TRUE(state().hotkeyRegistrationFailures().contains("toggle"));
    ASSERT_EQ(registrar.held.size(), 1u);
    EXPECT_EQ(registrar.held.begin()->second.purpose.name, "cycle");
    EXPECT_EQ(registrar.held.begin()->second.purpose.description, "Cycle Modules");

    const GlobalHotkeyBinding desktop{.kind = GlobalHotkeyBinding::Kind::desktop,
                                      .desktopCanConfigure = true,
                                      .triggers = {{"toggle", "Ctrl+Alt+Space"}}};
    registrar.setBinding(desktop);
    // The binding is in the state as soon as it is set, whereas registering the refused shortcut
    // again takes until the next turn.
    EXPECT_EQ(state().hotkeyBinding(), desktop);
    runPendingEvents();
    EXPECT_FALSE(state().hotkeyRegistrationFailures().contains("toggle"));
    ASSERT_EQ(registrar.held.size(), 2u);
    EXPECT_EQ(registrar.held.rbegin()->second.purpose.name, "toggle");
    EXPECT_EQ(registrar.held.rbegin()->second.purpose.description, "Show Tarrow");
    // Remembered so that the change of keys below can be shown to cause no further attempt.
    const auto attempts = registrar.attemptedIds.size();

    // Only the keys change: nothing is registered again.
    GlobalHotkeyBinding changed = desktop;
    changed.triggers["toggle"] = "Super+O";
    registrar.setBinding(changed);
    runPendingEvents();
    EXPECT_EQ(state().desktopHotkeyTrigger(), "Super+O");
    EXPECT_EQ(registrar.attemptedIds.size(), attempts);

    // The state's handler leads to the registrar, which counts how often the desktop's shortcut
    // settings were asked for.
    state().desktopShortcutSettingsHandler();
    EXPECT_EQ(registrar.desktopSettingsShown, 1);
}

TEST_F(AppCoordinatorTests, RebindTexts)
{
    makeStarted();
    const auto attemptsBefore = registrar.attemptedIds.size();
    // Binding the shortcut already in use is accepted without going to the registrar.
    EXPECT_EQ(coordinator->rebindGlobalHotkey(state().hotkey()), HotkeyRebindResult::accepted());
    EXPECT_EQ(registrar.attemptedIds.size(), attemptsBefore) << "the bound shortcut is not registered again";

    registrar.scriptedStatuses = {10};
    EXPECT_EQ(coordinator->rebindGlobalHotkey(altSpace()),
              HotkeyRebindResult::rejected("Alt+Space is unavailable. Choose another shortcut."));
    // A refused shortcut leaves the former one in force.
    EXPECT_EQ(state().hotkey(), TarrowHotkey::default_());

    EXPECT_EQ(state().hotkeyRebindHandler(ctrlAltK()), HotkeyRebindResult::accepted());
    EXPECT_EQ(state().hotkey(), ctrlAltK());
    // The copy outlives the coordinator, as a settings view might still hold one. It then has to
    // answer with a rejection instead of using the destroyed object.
    auto handler = state().hotkeyRebindHandler;
    coordinator.reset();
    EXPECT_EQ(handler(altSpace()), HotkeyRebindResult::rejected("The shortcut service is unavailable. Try again."));
}

TEST_F(AppCoordinatorTests, RefusedAndLostRegistrationsAreListedUntilTheyWork)
{
    cycleHotkey = ctrlAltK();
    // Three registrations use these in turn: the toggle is refused, the shortcut of module "a" is
    // accepted and the cycle shortcut is refused. That also makes attemptedIds[1] the module's
    // shortcut below.
    registrar.scriptedStatuses = {10, 0, 10};
    make({ModuleSpec{"a", Policy::unloadOnSwitchAway, altSpace()}, ModuleSpec{"b"}});
    coordinator->start();
    runPendingEvents();
    using Failures = std::map<std::string, HotkeyRegistrationFailure>;
    EXPECT_EQ(state().hotkeyRegistrationFailures(),
              (Failures{{"toggle", {"Show Tarrow", "Ctrl+Alt+Space"}}, {"cycle", {"Cycle Modules", "Ctrl+Alt+K"}}}));

    // The desktop takes the module's shortcut away (a keyboard remap).
    registrar.lose(registrar.attemptedIds[1], -1);
    runPendingEvents();
    EXPECT_EQ(state().hotkeyRegistrationFailures().at("module.a"),
              (HotkeyRegistrationFailure{"Module a", "Alt+Space"}));

    // Recording ends: the global shortcut is registered again and its entry goes.
    state().isRecordingHotkey = true;
    // The change from recording to not recording is what triggers the new registration. The script
    // is used up by now, so the toggle succeeds and its failure entry is removed.
    state().isRecordingHotkey = false;
    runPendingEvents();
    EXPECT_FALSE(state().hotkeyRegistrationFailures().contains("toggle"));
}

TEST_F(AppCoordinatorTests, ResetWithARefusedDefaultShortcutKeepsItAndResetsTheRest)
{
    makeStarted();
    // The shortcut must differ from the default first, or a reset would have nothing to register.
    ASSERT_EQ(coordinator->rebindGlobalHotkey(ctrlAltK()), HotkeyRebindResult::accepted());
    auto preferences = state().appearancePreferences();
    preferences.keepTarrowOpen = true;
    preferences.presentation = TarrowPresentation::floating;
    state().replaceAppearancePreferences(preferences);
    coordinator->setKeepTarrowOpen(true);

    // Refuses the next registration, which is the reset's attempt at the default shortcut. The
    // reset reports it as a status, keeps Ctrl+Alt+K and still restores the appearance, keep-open
    // and presentation.
    registrar.scriptedStatuses = {10};
    coordinator->resetAllSettingsToDefaults();
    EXPECT_EQ(state().status(),
              (TarrowStatus{"Ctrl+Alt+Space is unavailable. Choose another shortcut.", TarrowStatusSeverity::error}));
    EXPECT_EQ(state().hotkey(), ctrlAltK());
    EXPECT_EQ(state().appearancePreferences(), TarrowAppearancePreferences::default_());
    EXPECT_FALSE(surface->staysExpandedOnHoverExit());
    EXPECT_EQ(surface->presentation(), TarrowPresentation::auto_);

    // No refusal is scripted any more, so the same call now completes the shortcut part too.
    coordinator->resetAllSettingsToDefaults();
    EXPECT_EQ(state().hotkey(), TarrowHotkey::default_()) << "once it can be registered, it is reset too";
}

// Appearance and display.

TEST_F(AppCoordinatorTests, TheBackdropFollowsADesktopSchemeChange)
{
    makeStarted();
    auto& system = TarrowSystemAppearance::shared();
    const auto preferences = state().appearancePreferences();
    // The schemes are tried one after the other, dark for 1 and light for 2. The chrome's own
    // appearance stays empty in both, as the unforced palette follows the system.
    for (const auto& [portalScheme, scheme] :
         {std::pair{1u, TarrowAppearance::dark}, std::pair{2u, TarrowAppearance::light}}) {
        system.setPortalColorScheme(portalScheme);
        runPendingEvents();
        EXPECT_EQ(surface->backdrop(), TarrowBackdropMapping::notchBackdrop(preferences, scheme, false));
        EXPECT_EQ(surface->chromeAppearance(), std::nullopt);
    }
    system.setPortalContrast(1);
    runPendingEvents();
    EXPECT_EQ(surface->backdrop(), TarrowBackdropMapping::notchBackdrop(preferences, TarrowAppearance::light, true));
    // TearDown clears the scheme but not the contrast of the shared appearance object, so it is
    // put back here.
    system.setPortalContrast(std::nullopt);

    // A forced palette sets the chrome's appearance whatever the desktop says.
    auto darkPalette = preferences;
    darkPalette.chromePalette = TarrowChromePalette::dark;
    state().replaceAppearancePreferences(darkPalette);
    runPendingEvents();
    // The desktop scheme is still light from the loop above, so a dark result can only come from
    // the palette.
    EXPECT_EQ(surface->chromeAppearance(), TarrowAppearance::dark);
    EXPECT_EQ(surface->backdrop(), TarrowBackdropMapping::notchBackdrop(darkPalette, TarrowAppearance::dark, false));
}

TEST_F(AppCoordinatorTests, ADisplayChangeMovesThePanelAsItIs)
{
    // The second screen lies directly to the right of the first, starting at x = 1000.
    screens.list.push_back(TarrowScreen{.name = "HDMI-1", .frame = QRect(1000, 0, 1000, 800)});
    identities.set("DP-1", {.id = 1, .uuid = "AAAA", .isBuiltIn = true, .name = "Panel"});
    // The preference below names a display by its UUID, and this entry ties "BBBB" to the screen
    // called HDMI-1.
    identities.set("HDMI-1", {.id = 2, .uuid = "BBBB", .isBuiltIn = false, .name = "Monitor"});
    // The expected move repeats the state the panel is in, so it changes screens without opening
    // or closing. An empty state stands for a dismissed panel, which has to stay hidden.
    struct Case {
        std::optional<TarrowState> state;
        std::vector<Move> moves;
    };
    for (const auto& testCase : std::vector<Case>{
             {TarrowState::expanded, {Move::expand}}, {TarrowState::compact, {Move::compact}}, {std::nullopt, {}}}) {
        makeStarted();
        if (testCase.state == TarrowState::expanded) {
            coordinator->showTarrow(TarrowExpansionBehavior::userInitiated());
        } else if (!testCase.state) {
            coordinator->dismissTarrow();
        }
        runPendingEvents();
        // Removes the moves that brought the panel into its starting state, leaving those caused
        // by the new preference.
        surface->transitions.clear();
        state().replaceDisplayPreference(TarrowDisplayPreference::specific("BBBB"));
        runPendingEvents();
        EXPECT_EQ(surface->moves(), testCase.moves);
        if (!testCase.moves.empty()) {
            EXPECT_EQ(surface->transitions.back().screen->name, "HDMI-1");
        }
        coordinator.reset();
    }
}

TEST_F(AppCoordinatorTests, EngagementChangesOnHoverAndNotAgainForAPinDuringIt)
{
    makeStarted();
    std::vector<bool> seen;
    auto subscription =
        coordinator->userEngagementChanges().sink([&](const bool& engaged) { seen.push_back(engaged); });
    surface->setHovering(true);
    auto pin = pinning->pin("test");
    surface->setHovering(false);
    pin.reset();
    runPendingEvents();
    // The first false is the value before the hover. Hovering gives true; taking the pin and then
    // leaving with the pointer add nothing, because one of the two still holds. Releasing the pin
    // ends the engagement with the last false.
    EXPECT_EQ(seen, (std::vector{false, true, false}));
}

// Whole numbers gain one zero, so 2 becomes "2.0", while 2.25 keeps its digits and gets no
// padding. The slow-preparation message expected above uses the same form.
TEST(TarrowConsoleLineTests, SecondsAreTheShortestDecimalWithAFractionalDigit)
{
    for (const auto& [seconds, text] :
         std::vector<std::pair<double, std::string>>{{2, "2.0"}, {2.25, "2.25"}, {0.1, "0.1"}, {30, "30.0"}}) {
        EXPECT_EQ(TarrowConsoleLine::seconds(seconds), text);
    }
}

} // namespace
