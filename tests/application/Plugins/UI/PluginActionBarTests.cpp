/*
 * Checks how a plug-in's save button looks and reacts, first on the model alone and then through a
 * real bar in a window. The table test brings a model to a status by a run of its own, then
 * changes the state reported from outside and compares icon, tint, enabled flag and help. The bar
 * tests click real buttons over fake plug-ins whose saves can be held, and look at the button, the
 * coordinator and the error banner. Work moves on only when a test runs the pending events,
 * resumes a held save or advances the manual clock, so the order of these steps is part of each
 * test.
 */
#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/UI/PluginActionBar.h"
#include "Plugins/UI/PluginActionButton.h"

#include "../../Views/ViewContextFixture.h"
#include "../../Views/ViewInput.h"
#include "../Core/FakePlugin.h"
#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "Support/Wakeup.h"
#include "fake/InMemoryUserDefaults.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using Model = PluginActionButtonModel;
using State = OrvanePluginExecutionState;

// The button's status reached through its own runs: held, succeeded or failed.
enum class Reached { idle, running, success, failure };

// The first two fields are the input, the other four the expected output. `status` is what the
// button's own run left behind, while `state` is what is reported for the result from outside, so
// the two can disagree.
struct ModelRow {
    Reached status;
    State state;
    Model::Icon icon;
    Model::Tint tint;
    bool enabled;
    const char* help;
};

class PluginActionButtonModelTable : public testing::TestWithParam<ModelRow> {};

// Drives one model to the row's status, then sets the outside state and compares everything the
// button would show.
TEST_P(PluginActionButtonModelTable, StatusAndStateGiveIconColourEnabledAndHelp)
{
    const ModelRow& row = GetParam();
    ManualClock clock;
    // The model's state callback captures this by reference, so the assignment further down is
    // seen without telling the model.
    State state = State::available;
    auto hold = Wakeup::make();
    std::optional<std::string> failure;
    if (row.status == Reached::failure) {
        failure = "Could not find page.";
    }
    std::vector<std::string> reported;
    Model model(
        clock, {OrvanePluginID::notion, "Notion", "summary", "Send to Notion", "PluginLogoNotion"},
        [&] { return state; },
        [&, hold, failure](bool, CancellationToken) -> QCoro::Task<> {
            // The coroutine takes its values as parameters, not captures. Parameters are copied
            // into the coroutine frame and outlive a suspension, whereas captures would live in
            // this temporary lambda, which is gone once the call returns.
            return [](bool holds, std::shared_ptr<Wakeup> wakeup, std::optional<std::string> text) -> QCoro::Task<> {
                if (holds) {
                    co_await wakeup->wait();
                }
                if (text) {
                    throw DescribedError(*text);
                }
            }(row.status == Reached::running, hold, failure);
        },
        [&](const std::string& message) { reported.push_back(message); }, nullptr);
    // The run starts while the state is still available. Running the events gives it its turn:
    // success and failure rows finish here, and a running row stops at the wakeup.
    if (row.status != Reached::idle) {
        model.run(false);
        runPendingEvents();
    }
    // Set only after the run, so that rows such as a success with a save in progress can be
    // reached at all.
    state = row.state;
    EXPECT_EQ(model.icon(), row.icon);
    EXPECT_EQ(model.tint(), row.tint);
    EXPECT_EQ(model.isEnabled(), row.enabled);
    EXPECT_EQ(model.helpText(), row.help);
    // Only a failure is reported, and the report puts the plug-in's name in front: "Could not find
    // page." becomes "Notion: Could not find page.", while the help text keeps the bare message.
    EXPECT_EQ(reported, row.status == Reached::failure ? std::vector<std::string>{"Notion: Could not find page."}
                                                       : std::vector<std::string>{});
    // Ends a run that is still held while the locals its callbacks refer to are alive.
    model.disappear();
    hold->cancel();
    runPendingEvents();
}

using Icon = Model::Icon;
using Tint = Model::Tint;
// The rows fix which side wins. The icon follows the button's own status, and the outside state
// decides only when that is idle. Either a run of its own or a save in progress disables the
// button. For the help, a save in progress beats a failure message, which beats the action title:
// failure with inProgress gives the warning icon but "Saving to Notion…".
INSTANTIATE_TEST_SUITE_P(
    Rows, PluginActionButtonModelTable,
    testing::Values(
        ModelRow{Reached::idle, State::available, Icon::logo, Tint::secondary, true, "Send to Notion"},
        ModelRow{Reached::idle, State::completed, Icon::logo, Tint::secondary, true, "Send to Notion"},
        ModelRow{Reached::idle, State::inProgress, Icon::spinner, Tint::secondary, false, "Saving to Notion…"},
        ModelRow{Reached::running, State::available, Icon::spinner, Tint::secondary, false, "Send to Notion"},
        ModelRow{Reached::running, State::inProgress, Icon::spinner, Tint::secondary, false, "Saving to Notion…"},
        ModelRow{Reached::success, State::completed, Icon::checkmark, Tint::accent, true, "Send to Notion"},
        ModelRow{Reached::success, State::inProgress, Icon::checkmark, Tint::accent, false, "Saving to Notion…"},
        ModelRow{Reached::failure, State::available, Icon::warning, Tint::warning, true, "Could not find page."},
        ModelRow{Reached::failure, State::inProgress, Icon::warning, Tint::warning, false, "Saving to Notion…"}));

// A registry over fake Notion and Obsidian plug-ins, a view context on a manual clock and a
// window whose environment carries the shell's state.
class PluginBarTest : public testing::Test {
protected:
    PluginBarTest()
    {
        // The in-memory defaults are installed before the app state is made, so they are already
        // in place while it is constructed.
        TarrowPreferenceStorage::install(defaults);
        state = std::make_unique<AppState>();
        auto values = TarrowEnvironmentValues::defaults();
        values.appState = state.get();
        environment = std::make_unique<TarrowEnvironment>(values);
        environment->attachTo(&window);
        PluginRegistry::Plugins plugins;
        plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::notion, "Notion"));
        // The raw pointer stays good after the vector is moved into the registry, because moving a
        // unique_ptr does not move the object it owns.
        notion = static_cast<FakePlugin*>(plugins.back().get());
        plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::obsidian, "Obsidian"));
        obsidian = static_cast<FakePlugin*>(plugins.back().get());
        // With automatic saving off, a save comes from a click; a test that wants an automatic one
        // turns it on itself.
        notion->automaticSave = false;
        obsidian->automaticSave = false;
        registry = std::make_unique<PluginRegistry>(std::move(plugins), defaults,
                                                    [](OrvanePluginID, OrvanePluginInvocationSource) {});
        window.resize(80, 120);
    }

    // Saves still held by a test are cancelled and given a turn to end here, while the registry,
    // the window and the fakes still exist. The members are destroyed only after this body.
    ~PluginBarTest() override
    {
        for (auto* plugin : {notion, obsidian}) {
            for (auto& call : plugin->calls) {
                call.wakeup->cancel();
            }
        }
        runPendingEvents();
    }

    // The bar is a child of the window, which deletes it unless a test does so first. The window
    // is shown because a child of a hidden window never counts as visible.
    PluginActionBar* makeBar(OrvanePluginExecution execution)
    {
        auto* bar = new PluginActionBar(views.context, *registry, std::move(execution), &window);
        window.show();
        return bar;
    }

    // Finds a button of the open repeat question by its exact title. Gives null when no question
    // is open or no title matches.
    static QAbstractButton* alertButton(PluginActionButton* button, const QString& title)
    {
        if (button->repeatAlert() == nullptr) {
            return nullptr;
        }
        for (QAbstractButton* candidate : button->repeatAlert()->buttons()) {
            if (candidate->text() == title) {
                return candidate;
            }
        }
        return nullptr;
    }

    InMemoryUserDefaults defaults;
    ViewContextFixture views;
    std::unique_ptr<AppState> state;
    std::unique_ptr<TarrowEnvironment> environment;
    // Not owned: these point into the registry's plug-ins and are valid as long as it lives.
    FakePlugin* notion = nullptr;
    FakePlugin* obsidian = nullptr;
    std::unique_ptr<PluginRegistry> registry;
    // Declared last and so destroyed first: the bars it owns go before the registry, environment
    // and view context they use.
    QWidget window;
};

TEST_F(PluginBarTest, ASaveSpinsThenTicksForSevenTenthsOfASecondThenShowsTheLogo)
{
    notion->holdsSaves = true;
    // Leaves Notion as the only configured plug-in.
    obsidian->currentState = {OrvanePluginState::NeedsSetup{}};
    PluginActionBar* bar = makeBar(makeExecution("result"));
    PluginActionButton* button = bar->button(OrvanePluginID::notion);
    ASSERT_NE(button, nullptr);
    // Tooltips are compared after the same conversion from plain text, since the button stores
    // them as rich text.
    EXPECT_EQ(button->toolTip(), Qt::convertFromPlainText("action"));

    click(button);
    EXPECT_TRUE(notion->calls.empty()) << "the save starts on the next turn";
    EXPECT_TRUE(std::holds_alternative<Model::Running>(button->model().status()));
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_FALSE(button->isEnabled());
    runPendingEvents();
    ASSERT_EQ(notion->calls.size(), 1u);
    // Once the plug-in is called, the coordinator reports the save and the help changes from the
    // action title.
    EXPECT_EQ(button->toolTip(), Qt::convertFromPlainText("Saving to Notion…"));
    click(button); // disabled while it runs
    runPendingEvents();
    EXPECT_EQ(notion->calls.size(), 1u);

    notion->resumeNext();
    runPendingEvents();
    EXPECT_EQ(button->model().icon(), Model::Icon::checkmark);
    EXPECT_FALSE(button->spinner()->isVisible());
    // The two steps bracket the 0.7 seconds of the tick: at 0.65 it still shows, at 0.75 it is
    // gone.
    views.advance(0.65);
    EXPECT_EQ(button->model().icon(), Model::Icon::checkmark);
    views.advance(0.1);
    EXPECT_EQ(button->model().icon(), Model::Icon::logo);
    // The query uses a newly built execution, so a finished save is recognised by the execution's
    // content, not by the object. It also stays completed after the tick has ended.
    EXPECT_EQ(registry->executionCoordinator().state(OrvanePluginID::notion, makeExecution("result")),
              State::completed);
    EXPECT_FALSE(state->errorMessage().has_value());
}

TEST_F(PluginBarTest, AFailureMarksTheButtonAndFillsTheBannerUntilTheNextRun)
{
    notion->failure = "Notion: Could not find page.";
    PluginActionBar* bar = makeBar(makeExecution("result"));
    PluginActionButton* button = bar->button(OrvanePluginID::notion);
    click(button);
    runPendingEvents();
    EXPECT_EQ(button->model().icon(), Model::Icon::warning);
    EXPECT_EQ(button->model().tint(), Model::Tint::warning);
    EXPECT_EQ(button->toolTip(), Qt::convertFromPlainText("Notion: Could not find page."));
    EXPECT_EQ(button->accessibleLabel(), "Notion: Could not find page.");
    // The name appears twice because the fake's message already begins with it and the report adds
    // it again.
    EXPECT_EQ(state->errorMessage(), "Notion: Notion: Could not find page.");
    // Well past the 0.7 seconds after which a success would have reset itself.
    views.advance(2);
    EXPECT_EQ(button->model().icon(), Model::Icon::warning) << "a failure stays";

    // Outside text reaches the tooltip as plain text.
    notion->failure = "<b>bold</b> & more";
    click(button);
    runPendingEvents();
    EXPECT_EQ(button->toolTip(), Qt::convertFromPlainText("<b>bold</b> & more"));
    // The markup must arrive escaped, or the tooltip would render it as bold text.
    EXPECT_TRUE(button->toolTip().contains("&lt;b&gt;"));

    notion->failure.reset();
    click(button);
    runPendingEvents();
    EXPECT_EQ(button->model().icon(), Model::Icon::checkmark);
}

TEST_F(PluginBarTest, AClickOnASavedResultAsksFirstAndSaveAgainCancelsThePendingReset)
{
    notion->holdsSaves = true;
    PluginActionBar* bar = makeBar(makeExecution("result"));
    PluginActionButton* button = bar->button(OrvanePluginID::notion);
    click(button);
    runPendingEvents();
    notion->resumeNext();
    runPendingEvents();
    ASSERT_EQ(button->model().icon(), Model::Icon::checkmark);

    click(button); // during the tick: the result is saved, so it asks
    ASSERT_NE(button->repeatAlert(), nullptr);
    EXPECT_EQ(button->repeatAlert()->text(), "Save to Notion again?");
    EXPECT_EQ(button->repeatAlert()->informativeText(), "This result has already been saved to Notion.");
    EXPECT_EQ(notion->calls.size(), 1u);
    // Answering closes the question on the next turn, and the number of calls shows that no save
    // was started.
    alertButton(button, "Cancel")->click();
    runPendingEvents();
    EXPECT_EQ(button->repeatAlert(), nullptr);
    EXPECT_EQ(notion->calls.size(), 1u);
    EXPECT_EQ(button->model().icon(), Model::Icon::checkmark) << "Cancel changes nothing";

    click(button);
    alertButton(button, "Save Again")->click();
    runPendingEvents();
    ASSERT_EQ(notion->calls.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Model::Running>(button->model().status()));
    // The clock has not moved since the first success, so one second passes its 0.7 second
    // deadline. A reset left pending would turn the running button idle.
    views.advance(1); // the first tick's reset would have fired here
    EXPECT_TRUE(std::holds_alternative<Model::Running>(button->model().status()));
    notion->resumeNext();
    runPendingEvents();
    EXPECT_EQ(button->model().icon(), Model::Icon::checkmark);
    EXPECT_EQ(notion->saved.size(), 2u);
}

TEST_F(PluginBarTest, DisappearingCancelsTheSaveAndTheAlertAndGoesIdleReportingNothing)
{
    notion->holdsSaves = true;
    PluginActionBar* bar = makeBar(makeExecution("result"));
    PluginActionButton* button = bar->button(OrvanePluginID::notion);
    click(button);
    runPendingEvents();
    ASSERT_EQ(notion->calls.size(), 1u);
    window.hide(); // the panel compacts
    // Checked before any event runs: the button goes idle at once, and the plug-in learns of the
    // cancellation only on the next turn.
    EXPECT_TRUE(std::holds_alternative<Model::Idle>(button->model().status()));
    runPendingEvents();
    EXPECT_TRUE(notion->calls[0].wakeup->isFinished()) << "the cancellation reached the plug-in";
    EXPECT_TRUE(registry->executionCoordinator().inFlightExecutionIDs().empty());
    EXPECT_FALSE(state->errorMessage().has_value());

    // A click that went before the run's turn never reaches the plug-in.
    window.show();
    // Saves no longer wait, so a click that did reach the plug-in would show up as a second call.
    notion->holdsSaves = false;
    click(button);
    window.hide();
    runPendingEvents();
    EXPECT_EQ(notion->calls.size(), 1u);

    // An open alert is answered no when its button goes: nothing is saved.
    window.show();
    click(button);
    runPendingEvents();
    // `saved` holds finished saves only. The cancelled one is in `calls` but not here, so the
    // counts are now two calls and one save.
    ASSERT_EQ(notion->saved.size(), 1u);
    click(button);
    // A QPointer turns null when its object is deleted, which is how the test sees that the alert
    // is gone.
    QPointer<QMessageBox> alert = button->repeatAlert();
    ASSERT_TRUE(alert);
    window.hide();
    runPendingEvents();
    EXPECT_FALSE(alert);
    window.show();
    click(button);
    alert = button->repeatAlert();
    ASSERT_TRUE(alert);
    QAbstractButton* saveAgain = alertButton(button, "Save Again");
    // Deleting a child takes it off its parent's list, so the window does not delete it a second
    // time.
    delete bar; // destroyed with its alert open
    runPendingEvents();
    EXPECT_FALSE(alert);
    (void)saveAgain;
    // The cancelled save and the finished one; neither of the two alerts added a third.
    EXPECT_EQ(notion->calls.size(), 2u);
}

TEST_F(PluginBarTest, TheBarIsHiddenWithoutAConfiguredPluginAndFollowsTheRegistryOnTheNextTurn)
{
    notion->currentState = {OrvanePluginState::NeedsSetup{}};
    obsidian->currentState = {OrvanePluginState::Unavailable{"The folder is gone."}};
    PluginActionBar* bar = makeBar(makeExecution("result"));
    EXPECT_TRUE(bar->buttons().empty());
    EXPECT_FALSE(bar->isVisible());

    // The state is already changed when the change is announced, yet the bar must wait: it treats
    // an announcement as coming before the change and reads the registry one turn later.
    obsidian->currentState = {OrvanePluginState::Configured{"Vault"}};
    obsidian->announceChange();
    EXPECT_TRUE(bar->buttons().empty()) << "the announcement comes before the change";
    runPendingEvents();
    ASSERT_EQ(bar->buttons().size(), 1u);
    EXPECT_TRUE(bar->isVisible());

    notion->currentState = {OrvanePluginState::Configured{"Page"}};
    notion->announceChange();
    runPendingEvents();
    ASSERT_EQ(bar->buttons().size(), 2u);
    // Notion comes first although Obsidian was configured earlier, so the order is the registry's
    // and not that of configuration.
    EXPECT_EQ(bar->buttons()[0]->model().descriptor().id, OrvanePluginID::notion);
    // Two buttons have one gap between them, with none above or below.
    EXPECT_EQ(bar->sizeHint().height(), 2 * PluginActionButton::side + PluginActionBar::spacing);
    bar->adjustSize();
    runPendingEvents();
    EXPECT_LT(bar->buttons()[0]->y(), bar->buttons()[1]->y());
    EXPECT_EQ(bar->buttons()[1]->y() - bar->buttons()[0]->y(), PluginActionButton::side + PluginActionBar::spacing);
}

TEST_F(PluginBarTest, ARunningButtonSurvivesARegistryChangeAndTheSummaryAndTranslationAreApart)
{
    notion->holdsSaves = true;
    obsidian->currentState = {OrvanePluginState::NeedsSetup{}};
    // The two executions differ in text, time and action, so a save of one must leave the other's
    // button alone although both use the same plug-in.
    PluginActionBar* summary = makeBar(makeExecution("summary", 1'700'000'000.5, OrvaneAction::summarize));
    PluginActionBar* translation = makeBar(makeExecution("translation", 1'700'000'001.5, OrvaneAction::translate));
    PluginActionButton* running = summary->button(OrvanePluginID::notion);
    click(running);
    runPendingEvents();
    ASSERT_EQ(notion->calls.size(), 1u);

    obsidian->currentState = {OrvanePluginState::Configured{"Vault"}};
    obsidian->announceChange();
    runPendingEvents();
    ASSERT_EQ(summary->buttons().size(), 2u);
    // The same button object must be kept. Building the buttons anew would destroy the running one
    // and cancel its save.
    EXPECT_EQ(summary->buttons()[0], running);
    EXPECT_TRUE(std::holds_alternative<Model::Running>(running->model().status()));
    EXPECT_FALSE(notion->calls[0].wakeup->isFinished());
    PluginActionButton* other = translation->button(OrvanePluginID::notion);
    EXPECT_EQ(other->model().icon(), Model::Icon::logo);
    EXPECT_TRUE(other->isEnabled());

    notion->resumeNext();
    runPendingEvents();
    EXPECT_EQ(running->model().icon(), Model::Icon::checkmark);
    EXPECT_EQ(other->model().clickDecision(), Model::ClickDecision::run);
    EXPECT_EQ(running->model().clickDecision(), Model::ClickDecision::confirmRepeat);

    // An automatic save of the shown result shows on its button.
    obsidian->holdsSaves = true;
    obsidian->automaticSave = true;
    registry->automaticSaveCoordinator().enqueue(
        makeExecution("translation", 1'700'000'001.5, OrvaneAction::translate));
    runPendingEvents();
    // This button has made no run of its own. It spins because the coordinator reports the save,
    // and afterwards returns straight to the logo, without a tick.
    PluginActionButton* automatic = translation->button(OrvanePluginID::obsidian);
    EXPECT_EQ(automatic->model().icon(), Model::Icon::spinner);
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_EQ(automatic->accessibleLabel(), "Saving to Obsidian…");
    obsidian->resumeNext();
    runPendingEvents();
    EXPECT_EQ(automatic->model().icon(), Model::Icon::logo);
    EXPECT_EQ(automatic->model().clickDecision(), Model::ClickDecision::confirmRepeat);

    // A plug-in that stops being configured loses its button, whose save ends with it.
    click(summary->button(OrvanePluginID::obsidian));
    runPendingEvents();
    ASSERT_EQ(obsidian->calls.size(), 2u);
    // `holdsSaves` is still on, so the second Obsidian call, made by the click, is waiting when
    // its button is taken away.
    obsidian->currentState = {OrvanePluginState::Unavailable{"The folder is gone."}};
    obsidian->announceChange();
    runPendingEvents();
    EXPECT_EQ(summary->buttons().size(), 1u);
    EXPECT_TRUE(obsidian->calls[1].wakeup->isFinished());
    EXPECT_FALSE(state->errorMessage().has_value());
}

} // namespace
