#include "Views/OrvaneTarrowRootView.h"

#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "ViewContextFixture.h"
#include "ViewsTestRecords.h"
#include "Views/Components/OrvaneActionTabs.h"
#include "Views/History/OrvaneHistoryRow.h"
#include "Views/History/OrvaneHistoryView.h"
#include "Views/Result/OrvaneDetailView.h"
#include "Views/Result/OrvanePreparingDetailView.h"
#include "fake/InMemoryUserDefaults.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Page = OrvaneTarrowRootView::Page;

OrvaneHistoryItem itemFrom(std::string text, std::optional<CopySourceApplication> source, double updatedAt,
                           std::vector<OrvaneOutput> outputs = {})
{
    CopyMetadata metadata;
    metadata.sourceApplication = std::move(source);
    return OrvaneHistoryItem(Uuid::random(), std::move(text), metadata, std::move(outputs), Date{updatedAt});
}

class OrvaneTarrowRootViewTest : public testing::Test {
protected:
    OrvaneTarrowRootViewTest()
    {
        TarrowPreferenceStorage::install(defaults);
        store.loadResult.items = {
            itemFrom("From the editor", CopySourceApplication{.localizedName = "Texteditor"}, 1'800'000'300,
                     {outputOf(OrvaneAction::summarize, "Editor summary")}),
            itemFrom("From nowhere known", CopySourceApplication{}, 1'800'000'200,
                     {outputOf(OrvaneAction::summarize, "Unknown summary")}),
            itemFrom("Without a source", std::nullopt, 1'800'000'100),
        };
        model = std::make_unique<OrvaneAppModel>(
            generator, store, OrvaneRequestFactory(preferences), views.clock, [] { return OrvaneInvocationMetadata{}; },
            nullptr, nullptr, nullptr, nullptr, [] { return Date{1'800'001'000}; });
        settle();
        state = std::make_unique<AppState>();
        auto values = TarrowEnvironmentValues::defaults();
        values.appState = state.get();
        environment = std::make_unique<TarrowEnvironment>(values);
        environment->attachTo(&window);
        window.resize(520, 420);
    }

    ~OrvaneTarrowRootViewTest() override
    {
        TarrowMotionPreference::shared().setReduceMotion(false);
        for (const auto& call : generator.calls) {
            call->parent.cancel();
        }
        settle();
        delete root;
        model.reset();
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 30; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    void showRoot()
    {
        root = new OrvaneTarrowRootView(*model, preferences, views.context, &window);
        root->setGeometry(0, 0, 520, 420);
        window.show();
        settle();
    }

    const OrvaneHistoryItem& item(std::size_t index) const { return model->history()[index]; }
    std::optional<std::string> breadcrumb() const { return state->moduleBreadcrumb(); }
    void finishTransitions() { views.advance(1.5); }

    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults, [] { return OutputLanguagePreference::english; }};
    ViewContextFixture views;
    ScriptedGenerator generator;
    ScriptedHistoryStore store;
    std::unique_ptr<OrvaneAppModel> model;
    std::unique_ptr<AppState> state;
    std::unique_ptr<TarrowEnvironment> environment;
    QWidget window;
    OrvaneTarrowRootView* root = nullptr;
};

TEST_F(OrvaneTarrowRootViewTest, FirstAppearanceSyncsTheBreadcrumbWithTheRoute)
{
    state->moduleBreadcrumb = std::string("Left over");
    showRoot();
    EXPECT_EQ(root->page(), Page::history);
    EXPECT_EQ(breadcrumb(), std::nullopt);
    ASSERT_NE(root->historyView(), nullptr);
    EXPECT_EQ(root->historyView()->builtRows().size(), 3u);
}

TEST_F(OrvaneTarrowRootViewTest, ChoosesThePageFromRouteTriggerPhaseAndSelection)
{
    model->show(item(0), OrvaneAction::summarize);
    showRoot();
    EXPECT_EQ(root->page(), Page::detail);
    EXPECT_EQ(breadcrumb(), "Texteditor");
    EXPECT_FALSE(root->isTransitioning()) << "the first page is simply there";

    // Files being prepared with an item still selected: the preparing view, and the breadcrumb
    // still names the selected item's source.
    model->triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Preparing{OrvaneAction::translate}};
    settle();
    ASSERT_EQ(root->page(), Page::preparing);
    EXPECT_EQ(root->preparingView()->tabs()->inputs().selection, OrvaneAction::translate);
    EXPECT_FALSE(root->isTransitioning()) << "the route stayed on the detail";
    EXPECT_EQ(breadcrumb(), "Texteditor");

    // The detail with nothing selected is an empty page named "Result".
    model->triggerPhase = OrvaneTriggerPhase{};
    model->selectedItemID = std::nullopt;
    settle();
    EXPECT_EQ(root->page(), Page::empty);
    EXPECT_EQ(root->currentPage(), nullptr);
    EXPECT_EQ(breadcrumb(), "Result");
}

TEST_F(OrvaneTarrowRootViewTest, BreadcrumbNamesTheSourceAndFollowsTheOpenItemNotItsTabs)
{
    showRoot();
    const struct {
        std::size_t index;
        const char* breadcrumb;
    } cases[] = {{0, "Texteditor"}, {1, "Unknown application"}, {2, "Result"}};
    for (const auto& entry : cases) {
        model->show(item(entry.index), OrvaneAction::summarize);
        settle();
        EXPECT_EQ(root->page(), Page::detail) << entry.breadcrumb;
        EXPECT_EQ(breadcrumb(), entry.breadcrumb);
    }

    model->show(item(0), OrvaneAction::summarize);
    settle();
    state->moduleBreadcrumb = std::string("Set by the shell");
    settle();
    model->select(OrvaneAction::translate);
    settle();
    EXPECT_EQ(breadcrumb(), "Set by the shell") << "a tab change writes nothing";
    model->show(item(1), OrvaneAction::summarize);
    settle();
    EXPECT_EQ(breadcrumb(), "Unknown application") << "another item rewrites it";
}

TEST_F(OrvaneTarrowRootViewTest, ClearedBreadcrumbReturnsToTheListOnlyOnTheHomeView)
{
    showRoot();
    model->show(item(0), OrvaneAction::summarize);
    settle();
    finishTransitions();

    state->viewMode = TarrowViewMode::settings;
    state->moduleBreadcrumb = std::nullopt;
    settle();
    EXPECT_EQ(model->route(), OrvaneRoute::detail) << "the shell's settings page leaves the result open";

    state->viewMode = TarrowViewMode::home;
    state->moduleBreadcrumb = std::string("Texteditor");
    settle();
    EXPECT_TRUE(state->navigateBack());
    settle();
    EXPECT_EQ(model->route(), OrvaneRoute::history);
    EXPECT_EQ(root->page(), Page::history);
    EXPECT_TRUE(root->isTransitioning()) << "back to the list with the spring";
    EXPECT_EQ(breadcrumb(), std::nullopt);
}

TEST_F(OrvaneTarrowRootViewTest, RouteChangesMoveThePagesExceptWithReducedMotion)
{
    showRoot();
    root->historyView()->builtRows()[0]->openButton()->click();
    settle();
    EXPECT_EQ(root->page(), Page::detail);
    EXPECT_TRUE(root->isTransitioning());
    finishTransitions();
    EXPECT_FALSE(root->isTransitioning());

    TarrowMotionPreference::shared().setReduceMotion(true);
    model->route = OrvaneRoute::history;
    settle();
    EXPECT_EQ(root->page(), Page::history);
    EXPECT_FALSE(root->isTransitioning());
}

TEST_F(OrvaneTarrowRootViewTest, AClickOpensTheItemWithTheDefaultActionReadAtTheClick)
{
    showRoot();
    OrvaneHistoryRow* row = root->historyView()->rowFor(item(2).id());
    ASSERT_NE(row, nullptr);
    preferences.defaultAction.set(OrvaneAction::translate);
    row->openButton()->click();
    settle();
    EXPECT_EQ(model->route(), OrvaneRoute::detail);
    EXPECT_EQ(model->selectedAction(), OrvaneAction::translate);
    ASSERT_EQ(generator.calls.size(), 1u) << "the item has nothing to show, so translate runs";
    EXPECT_EQ(generator.calls[0]->request.generationMetadata.promptPreferences.action(), OrvaneAction::translate);
    ASSERT_NE(root->detailView(), nullptr);
    EXPECT_EQ(root->detailView()->tabs()->inputs().selection, OrvaneAction::translate);
}

TEST_F(OrvaneTarrowRootViewTest, DeletingARowRemovesItAtOnceAndAnimatesTheList)
{
    showRoot();
    OrvaneHistoryRow* row = root->historyView()->rowFor(item(0).id());
    const Uuid deleted = item(0).id();
    row->setHovered(true);
    row->deleteButton()->click();
    EXPECT_EQ(model->history().size(), 2u) << "no confirmation";
    settle();
    EXPECT_EQ(root->historyView()->rowFor(deleted), nullptr);
    EXPECT_TRUE(root->historyView()->isAnimating()) << "the row fades, those below move up";
    finishTransitions();
    EXPECT_FALSE(root->historyView()->isAnimating());
    EXPECT_EQ(root->historyView()->builtRows().size(), 2u);
    EXPECT_EQ(breadcrumb(), std::nullopt);
}

} // namespace
