/*
 * Checks that the root view shows the page that the model and the shell's state call for, keeps
 * the breadcrumb in step, and lays out and focuses its pages properly. The tests change the model,
 * click rows or edit the breadcrumb, let the event loop run, and then read the page. Two clocks
 * are at work: settle handles posted events, while animations and timed publications move only
 * when the view fixture's clock is advanced. The stored history has to be set before the model
 * that loads it is made. The last test streams whole answers through the model into the result
 * view and compares the numbers shown in their lists.
 */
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
#include "TarrowKit/App/Views/Layout/TarrowExpandedView.h"
#include "Views/Components/FollowingOutputScrollView.h"
#include "Views/Result/OrvaneDetailView.h"
#include "Views/Markdown/OrvaneMarkdownView.h"
#include "Views/Result/OrvaneOutputView.h"
#include "Views/Result/OrvanePreparingDetailView.h"
#include "fake/InMemoryUserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Page = OrvaneTarrowRootView::Page;

// Each call draws a new random id, so items with equal text are still different items. No source
// at all and a source without a name are separate cases, and the breadcrumb tells them apart.
OrvaneHistoryItem itemFrom(std::string text, std::optional<CopySourceApplication> source, double updatedAt,
                           std::vector<OrvaneOutput> outputs = {})
{
    CopyMetadata metadata;
    metadata.sourceApplication = std::move(source);
    return OrvaneHistoryItem(Uuid::random(), std::move(text), metadata, std::move(outputs), Date{updatedAt});
}

// Holds one model, one shell state and one window per test. The environment is attached to the
// window before a root view is made in it, and the root view is made only by showRoot, so a test
// can prepare the model or the breadcrumb first.
class OrvaneTarrowRootViewTest : public testing::Test {
protected:
    OrvaneTarrowRootViewTest()
    {
        TarrowPreferenceStorage::install(defaults);
        // One item for each kind of source: named, known but without a name, and none. The first
        // two carry a stored summary; the third has no output, so opening it has to ask the
        // generator.
        store.loadResult.items = {
            itemFrom("From the editor", CopySourceApplication{.localizedName = "Texteditor"}, 1'800'000'300,
                     {outputOf(OrvaneAction::summarize, "Editor summary")}),
            itemFrom("From nowhere known", CopySourceApplication{}, 1'800'000'200,
                     {outputOf(OrvaneAction::summarize, "Unknown summary")}),
            itemFrom("Without a source", std::nullopt, 1'800'000'100),
        };
        // The current date is fixed at 700 seconds after the newest item, so nothing here depends
        // on the real time.
        model = std::make_unique<OrvaneAppModel>(
            generator, store, OrvaneRequestFactory(preferences), views.clock, [] { return OrvaneInvocationMetadata{}; },
            nullptr, nullptr, nullptr, nullptr, [] { return Date{1'800'001'000}; });
        // Lets the model take in the stored history; the item helper indexes into it and needs it
        // filled.
        settle();
        state = std::make_unique<AppState>();
        auto values = TarrowEnvironmentValues::defaults();
        // The environment gets a plain pointer, so the state has to live as long as the
        // environment is in use.
        values.appState = state.get();
        environment = std::make_unique<TarrowEnvironment>(values);
        environment->attachTo(&window);
        window.resize(520, 420);
    }

    ~OrvaneTarrowRootViewTest() override
    {
        // The motion setting is shared by the whole process; left on, it would take the animations
        // from tests that run later.
        TarrowMotionPreference::shared().setReduceMotion(false);
        // Calls that a test left unanswered are cancelled and given time to unwind while the model
        // still exists.
        for (const auto& call : generator.calls) {
            call->parent.cancel();
        }
        settle();
        // The view refers to the model, so it goes first. Deleting it also takes it out of its
        // parent window, which therefore does not delete it again; a null root is fine here.
        delete root;
        model.reset();
        settle();
    }

    // Handling one event may post another, for instance from the model to the view and on to a
    // layout, so the queue is worked through many times. The fixture's clock stands still
    // meanwhile: a transition that has begun is still running afterwards.
    static void settle()
    {
        for (int turn = 0; turn < 30; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // The window owns the view as its child, and the pointer is kept for access and for the early
    // deletion in the destructor. The view fills the window's 520 by 420 pixels without a layout.
    void showRoot()
    {
        root = new OrvaneTarrowRootView(*model, preferences, views.context, &window);
        root->setGeometry(0, 0, 520, 420);
        window.show();
        settle();
    }

    // The index counts in the history as it is now, so after a deletion the same index names
    // another item.
    const OrvaneHistoryItem& item(std::size_t index) const { return model->history()[index]; }
    std::optional<std::string> breadcrumb() const { return state->moduleBreadcrumb(); }
    // Moves the clock by 1.5 seconds, which outlasts both the change of pages and the list's row
    // animation.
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
    // Null until showRoot runs, and null throughout the test that puts its home into a panel,
    // where the panel owns the view.
    OrvaneTarrowRootView* root = nullptr;
};

TEST_F(OrvaneTarrowRootViewTest, FirstAppearanceSyncsTheBreadcrumbWithTheRoute)
{
    // A value from before the view existed: the first appearance has to clear it, not only later
    // changes of the route.
    state->moduleBreadcrumb = std::string("Left over");
    showRoot();
    EXPECT_EQ(root->page(), Page::history);
    EXPECT_EQ(breadcrumb(), std::nullopt);
    ASSERT_NE(root->historyView(), nullptr);
    EXPECT_EQ(root->historyView()->builtRows().size(), 3u);
}

TEST_F(OrvaneTarrowRootViewTest, ChoosesThePageFromRouteTriggerPhaseAndSelection)
{
    // Opened before the view exists, so the detail is its first page and there is no earlier page
    // to move away from.
    model->show(item(0), OrvaneAction::summarize);
    showRoot();
    EXPECT_EQ(root->page(), Page::detail);
    EXPECT_EQ(breadcrumb(), "Texteditor");
    EXPECT_FALSE(root->isTransitioning()) << "the first page is simply there";

    // Files being prepared with an item still selected: the preparing view, and the breadcrumb
    // still names the selected item's source.
    model->triggerPhase = OrvaneTriggerPhase{OrvaneTriggerPhase::Preparing{OrvaneAction::translate}};
    settle();
    // A trigger being prepared outranks the selected item, although the route and the selection
    // have not changed. The tabs show translate from the trigger, not the summarize the item was
    // opened with.
    ASSERT_EQ(root->page(), Page::preparing);
    EXPECT_EQ(root->preparingView()->tabs()->inputs().selection, OrvaneAction::translate);
    EXPECT_FALSE(root->isTransitioning()) << "the route stayed on the detail";
    EXPECT_EQ(breadcrumb(), "Texteditor");

    // The detail with nothing selected is an empty page named "Result".
    model->triggerPhase = OrvaneTriggerPhase{};
    // The route still says detail, so the view may not fall back to the list; it shows a page
    // without any widget.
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
    // A value the view would never write itself, so any rewriting by the view becomes visible.
    state->moduleBreadcrumb = std::string("Set by the shell");
    settle();
    // Changes the action within the same item. Only a change of the item or the route may write
    // the breadcrumb, or the shell's own text would be lost at each tab.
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

    // The mode changes before the breadcrumb is cleared. In the other order the clearing would
    // happen on the home view, where it means going back to the list.
    state->viewMode = TarrowViewMode::settings;
    state->moduleBreadcrumb = std::nullopt;
    settle();
    EXPECT_EQ(model->route(), OrvaneRoute::detail) << "the shell's settings page leaves the result open";

    state->viewMode = TarrowViewMode::home;
    // Filled again so that going back has a breadcrumb to clear; this time the home view is
    // showing and the route follows.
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
    // Still moving after settle, because the clock has not been advanced since the click.
    EXPECT_TRUE(root->isTransitioning());
    finishTransitions();
    EXPECT_FALSE(root->isTransitioning());

    TarrowMotionPreference::shared().setReduceMotion(true);
    // Sets the route directly instead of clicking, so the missing transition is due to the motion
    // setting alone. The destructor switches the setting back.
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
    // Changed after the row was built. A row that had remembered the default action at building
    // time would open with the old one.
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

// Return on a row opens its item with the focus in the result, at its start, where a screen
// reader reads on; an item whose answer is still to come takes it once its text shows.
TEST_F(OrvaneTarrowRootViewTest, ReturnOnARowPutsTheFocusAtTheStartOfItsResult)
{
    showRoot();
    window.activateWindow();
    // A widget has the focus only in the active window, so without this the hasFocus checks below
    // would fail whatever the view does.
    QApplication::setActiveWindow(&window);
    struct Case {
        std::size_t row;
        const char* item;
    };
    // Row 0 has a stored summary, while row 2 has no output and must wait for the generator.
    // Together they cover focus given at once and focus given later.
    for (const Case& each : {Case{0, "answered"}, Case{2, "to be answered"}}) {
        SCOPED_TRACE(each.item);
        model->route = OrvaneRoute::history;
        settle();
        QAbstractButton* open = root->historyView()->rowFor(item(each.row).id())->openButton();
        open->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(open->hasFocus());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Press and release are both sent, as one stroke of the key, and each is delivered before
        // the call returns.
        QApplication::sendEvent(open, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(open, &release);
        settle();
        ASSERT_EQ(root->page(), Page::detail);
        // Skipped when the output view is already there. Otherwise the answer is still pending,
        // and its first piece brings the text, to which the focus must then move without another
        // key.
        if (!generator.calls.empty() && root->detailView()->outputView() == nullptr) {
            generator.calls.back()->send("The answer, streaming.");
            settle();
        }
        ASSERT_NE(root->detailView()->outputView(), nullptr);
        OrvaneMarkdownView* text = root->detailView()->outputView()->markdownView();
        EXPECT_TRUE(text->hasFocus()) << "the focus is on "
                                      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                      : "nothing");
        // Text arriving in the document must not carry the cursor along to its end, or a screen
        // reader would start after the answer.
        EXPECT_EQ(text->textCursor().position(), 0);
    }
}

TEST_F(OrvaneTarrowRootViewTest, DeletingARowRemovesItAtOnceAndAnimatesTheList)
{
    showRoot();
    OrvaneHistoryRow* row = root->historyView()->rowFor(item(0).id());
    // Copied before the click, since afterwards index 0 is the next item and the deleted one can
    // no longer be looked up.
    const Uuid deleted = item(0).id();
    // Puts the row in the state it has under a pointer, in which its delete button is offered.
    row->setHovered(true);
    row->deleteButton()->click();
    // Checked before settle: the model drops the item during the click itself, and only the list's
    // animation comes later.
    EXPECT_EQ(model->history().size(), 2u) << "no confirmation";
    settle();
    EXPECT_EQ(root->historyView()->rowFor(deleted), nullptr);
    EXPECT_TRUE(root->historyView()->isAnimating()) << "the row fades, those below move up";
    finishTransitions();
    EXPECT_FALSE(root->historyView()->isAnimating());
    EXPECT_EQ(root->historyView()->builtRows().size(), 2u);
    EXPECT_EQ(breadcrumb(), std::nullopt);
}

// The home in the panel's own column, sized as the panel sizes it: to the column's height for
// its width. The page's height is its own, not one forced on it.
TEST_F(OrvaneTarrowRootViewTest, InThePanelsColumnTheListAndTheResultTakeTheHeightsTheyNeed)
{
    std::string longSummary;
    for (int paragraph = 0; paragraph < 30; ++paragraph) {
        longSummary += "Paragraph " + std::to_string(paragraph) + " of a long summary, long enough to wrap.\n\n";
    }
    std::vector<OrvaneHistoryItem> items;
    for (int index = 0; index < 12; ++index) {
        // Each item is one second older than the one before, which keeps the loaded order newest
        // first and makes the twelfth the last row. Only the first gets the long summary.
        items.push_back(itemFrom("Copied text number " + std::to_string(index), std::nullopt, 1'800'000'000.0 - index,
                                 {outputOf(OrvaneAction::summarize, index == 0 ? longSummary : "Short summary")}));
    }
    store.loadResult.items = items;
    // The first model has already loaded its history, so a new one is needed to load the twelve
    // items. No view exists yet that could still refer to the old one.
    model = std::make_unique<OrvaneAppModel>(
        generator, store, OrvaneRequestFactory(preferences), views.clock, [] { return OrvaneInvocationMetadata{}; },
        nullptr, nullptr, nullptr, nullptr, [] { return Date{1'800'001'000}; });
    settle();

    // The panel has its own shell state, declared before the panel so that it outlives it. The
    // panel in turn is a local and is gone before the fixture's destructor resets the model.
    AppState panelState;
    TarrowExpandedView::Inputs inputs;
    // The view is made without a parent and handed over, so the panel owns it. It is the only kind
    // of home made here, which is what makes the unchecked cast below valid.
    inputs.home = [&] { return std::make_unique<OrvaneTarrowRootView>(*model, preferences, views.context); };
    TarrowExpandedView panel(panelState, std::move(inputs));
    auto& home = *static_cast<OrvaneTarrowRootView*>(panel.homeSurface());
    // A new width changes how text wraps and so the height asked for. Resizing to the hint can
    // therefore change the hint, and a few passes let the two agree.
    const auto fitPanel = [&] {
        for (int pass = 0; pass < 3; ++pass) {
            settle();
            panel.resize(panel.sizeHint());
        }
        settle();
    };
    panel.show();
    fitPanel();

    OrvaneHistoryView* list = home.historyView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->height(), 286) << "twelve rows fill the list's largest height";
    EXPECT_EQ(list->scrollArea()->height(), list->height());
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    OrvaneHistoryRow* last = list->rowFor(items.back().id());
    ASSERT_NE(last, nullptr);
    // Translated into the home's coordinates, because a row that fits in the list could still be
    // cut off if the list itself reached below the home.
    const QRect lastOnHome(last->mapTo(&home, QPoint(0, 0)), last->size());
    EXPECT_TRUE(home.rect().contains(lastOnHome)) << "the last row scrolls wholly into view";

    model->show(model->history()[0], OrvaneAction::summarize);
    fitPanel();
    ASSERT_NE(home.detailView(), nullptr);
    ASSERT_NE(home.detailView()->outputView(), nullptr);
    EXPECT_EQ(home.detailView()->outputView()->height(), 244) << "a long result takes the largest height";
    // A scroll range above 0 shows that the text is longer than the 244 pixels and that the rest
    // is reached by scrolling, not lost.
    EXPECT_GT(home.detailView()->outputView()->scrollView()->verticalScrollBar()->maximum(), 0);

    model->show(model->history()[1], OrvaneAction::summarize);
    fitPanel();
    ASSERT_NE(home.detailView()->outputView(), nullptr);
    EXPECT_EQ(home.detailView()->height(), 238) << "a short result leaves the detail at its smallest height";
    // The detail stays at 238 for a short text, so the output must fill the space left over and
    // not shrink to its one line.
    EXPECT_GE(home.detailView()->outputView()->height(), 170);

    model->route = OrvaneRoute::history;
    // Replaces the whole history with a single item. The list now needs far less than its largest
    // height and is held up by the page's smallest height.
    model->history = std::vector<OrvaneHistoryItem>{items.front()};
    fitPanel();
    ASSERT_NE(home.historyView(), nullptr);
    EXPECT_EQ(home.historyView()->height(), 238) << "one row keeps the page's smallest height";
}

} // namespace

// Wherever Tab stops, on the home and in a result with two tabs, the place shows that the
// keyboard is there: focused by Tab it looks other than focused by a click or the program
// (which reveals a row's controls too). The stops are the row's open, copy and delete buttons
// (the copy menu of a row with two results, the copy button of one), the tabs, the text and the
// result's copy button.
TEST_F(OrvaneTarrowRootViewTest, EveryTabStopOfTheHomeAndTheResultShowsTheKeyboardFocus)
{
    // One item with two results and one with a single result, so that both the copy menu and the
    // copy button occur among the stops, and the opened result has two tabs.
    store.loadResult.items = {
        itemFrom("Two results", std::nullopt, 1'800'000'300,
                 {outputOf(OrvaneAction::summarize, "A summary."), outputOf(OrvaneAction::translate, "Ein Text.")}),
        itemFrom("One result", std::nullopt, 1'800'000'200, {outputOf(OrvaneAction::summarize, "Another summary.")}),
    };
    model = std::make_unique<OrvaneAppModel>(
        generator, store, OrvaneRequestFactory(preferences), views.clock, [] { return OrvaneInvocationMetadata{}; },
        nullptr, nullptr, nullptr, nullptr, [] { return Date{1'800'001'000}; });
    settle();
    // Outside the view: where the focus goes in between.
    auto* elsewhere = new QLineEdit(&window);
    // Made before showRoot, so showing the window shows it as well. It is a child of the window
    // and not of the root view, which keeps it out of the stops collected below.
    elsewhere->setGeometry(0, 400, 60, 20);
    showRoot();
    QApplication::setActiveWindow(&window);
    settle();

    // Collected afresh for each page, since opening an item replaces the widgets. A stop must
    // accept Tab, be enabled and be visible as seen from the window.
    const auto tabStops = [this] {
        std::vector<QWidget*> stops;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&window) && widget->isEnabled()) {
                stops.push_back(widget);
            }
        }
        return stops;
    };
    // The focus leaves first, because setting it on a widget that already has it would send no new
    // focus event and the reason would go unnoticed. Half a second on the clock then lets a fading
    // focus mark settle before the picture is taken.
    const auto lookWithFocus = [&](QWidget* stop, Qt::FocusReason reason) {
        elsewhere->setFocus(Qt::OtherFocusReason);
        settle();
        stop->setFocus(reason);
        settle();
        views.advance(0.5);
        return window.grab().toImage();
    };
    const auto checkEveryStop = [&](const char* page) {
        const std::vector<QWidget*> stops = tabStops();
        EXPECT_FALSE(stops.empty()) << page;
        for (QWidget* stop : stops) {
            // The accessible name tells the stops apart in a failure; a widget without one is
            // reported by its type.
            const QString name =
                stop->accessibleName().isEmpty() ? QString(typeid(*stop).name()) : stop->accessibleName();
            SCOPED_TRACE(std::string(page) + ": " + name.toStdString());
            // The two pictures may be taken in either order, as each begins with the focus
            // elsewhere. Equal pixels mean that Tab leaves no mark of its own on this stop.
            EXPECT_NE(lookWithFocus(stop, Qt::OtherFocusReason), lookWithFocus(stop, Qt::TabFocusReason));
        }
    };

    checkEveryStop("home");

    root->historyView()->rowFor(item(0).id())->openButton()->click();
    settle();
    finishTransitions();
    ASSERT_EQ(root->page(), Page::detail);
    checkEveryStop("result");
}

namespace {

// Items whose text ends with the number each should show: "1. Point 1", "   2. Sub 2".
std::string numberedList(int count, const std::string& words, const std::string& indent = "")
{
    // The number in front and the one at the end are the same, which lets a check find a wrong
    // list number without knowing the list. A count of 0 gives an empty text.
    std::string text;
    for (int number = 1; number <= count; ++number) {
        text += indent + std::to_string(number) + ". " + words + " " + std::to_string(number) + "\n";
    }
    return text;
}

// The text's pieces as a provider sends them: a few characters each, never part of one.
std::vector<std::string> providerPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (int piece = 0; at < text.size(); ++piece) {
        std::size_t end = at;
        // The lengths run 3, 8, 6, 4, 9, 7, 5 and then repeat, so the cuts fall at varying places,
        // also inside a list marker. The same text is cut the same way in each run.
        for (int characters = 3 + piece * 5 % 7; characters > 0 && end < text.size(); --characters) {
            do {
                // Takes the first byte of a character and then all bytes of the form 10xxxxxx,
                // which in UTF-8 continue it. An Arabic letter of two bytes thus counts as one
                // character and is never split.
                ++end;
            } while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        }
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

// Each item of a numbered list whose number shows apart from the number its text ends with, as
// "shown ≠ expected": the list's own number, or the number written before the text. The last
// block of a text still growing is left out ("number 1" of "number 12").
std::vector<std::string> misnumberedItems(const QTextDocument& document, bool growing)
{
    static const QRegularExpression lastNumber("(\\d+)\\s*$");
    static const QRegularExpression writtenNumber("^(\\d+)[.)] ");
    std::vector<std::string> wrong;
    // Goes through all blocks in order and stops before the last one while the text grows, since
    // its final number may be only half there.
    for (QTextBlock block = document.begin(); block.isValid() && !(growing && block == document.lastBlock());
         block = block.next()) {
        const QRegularExpressionMatch expected = lastNumber.match(block.text());
        if (!expected.hasMatch()) {
            continue;
        }
        std::optional<int> shown;
        // The list counts its items from 0, so 1 is added. If the second list went on from twelve
        // items, its first would show 13 against the 1 in its text and be reported as such.
        if (const QTextList* list = block.textList(); list && list->format().style() == QTextListFormat::ListDecimal) {
            shown = list->itemNumber(block) + 1;
        } else if (const QRegularExpressionMatch written = writtenNumber.match(block.text()); written.hasMatch()) {
            shown = written.captured(1).toInt();
        }
        // Without a shown number the block is no list item, merely a paragraph that happens to end
        // in a number, and it is not reported.
        if (shown && *shown != expected.captured(1).toInt()) {
            wrong.push_back(std::to_string(*shown) + " ≠ " + expected.captured(1).toStdString());
        }
    }
    return wrong;
}

std::size_t numberedItemCount(const QTextDocument& document)
{
    std::size_t count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        // Adds 1 for an item of a decimal list or for a block that still begins with a written
        // number, so an item counts however it ended up in the document.
        count += (list && list->format().style() == QTextListFormat::ListDecimal)
                 || QRegularExpression("^\\d+[.)] ").match(block.text()).hasMatch();
    }
    return count;
}

std::size_t numberedItemCount(const std::string& markdown)
{
    // Counts lines that begin with a number and a point, indented ones included, so nested items
    // count too. The third answer has 3 + 4 + 1 + 3 + 11 + 5 = 27.
    return static_cast<std::size_t>(QString::fromStdString(markdown).count(QRegularExpression("(^|\n) *\\d+\\. ")));
}

} // namespace

// An answer's lists as a person reads them in the panel: the answer arrives in a provider's
// pieces of a few characters, the application publishes the text so far at most every 80 ms,
// and the result view shows each publication. At a fast provider's pace one publication brings
// the end of one list, the text after it and the start of the next: each list still counts from
// its own start, while it streams and once the answer is finished.
TEST_F(OrvaneTarrowRootViewTest, EachListOfAStreamedAnswerIsNumberedFromItsOwnStart)
{
    // The third answer writes its item 4 by hand because numberedList always starts at 1: the
    // outer list must go on from 3 to 4 after the nested items, while each nested list starts at
    // 1.
    const struct {
        const char* name;
        std::string answer;
    } answers[] = {
        {"two lists, a paragraph between", "Here are two lists.\n\n"
                                               + numberedList(12, "Point of the first list, number")
                                               + "\nA paragraph between the two lists, as an answer has one.\n\n"
                                               + numberedList(12, "Point of the second list, number")},
        {"right to left", "قائمتان.\n\n" + numberedList(12, "نقطة من القائمة الأولى") + "\nفقرة بين القائمتين.\n\n"
                              + numberedList(12, "نقطة من القائمة الثانية")},
        {"three lists, nested ones in them",
         numberedList(3, "Outer") + numberedList(4, "Inner", "   ") + "4. Outer 4\n" + numberedList(3, "Nested", "   ")
             + "\nText.\n\n" + numberedList(11, "Second outer") + "\nMore text.\n\n" + numberedList(5, "Third")},
    };
    // A provider sends some 40 bytes in the 80 ms between two publications; a stall from a point
    // of the answer on (the network's, or a busy machine's) lets 640 bytes arrive together.
    constexpr std::size_t steadyBytes = 40;
    // Enough to cross from one list into the next. In the first answer the first list ends near
    // byte 470 and the second starts near 530, so a burst from about byte 100 reaches to about 740
    // and brings both at once.
    constexpr std::size_t burstBytes = 640;
    const std::optional<std::size_t> stalls[] = {std::nullopt, 100, 200, 300, 400};
    for (const auto& [name, answer] : answers) {
        for (const std::optional<std::size_t> stall : stalls) {
            SCOPED_TRACE(std::string(name) + ", stalled from byte " + (stall ? std::to_string(*stall) : "none"));
            // The old view goes before the model it refers to is replaced. Setting the pointer to
            // null keeps the destructor from deleting it twice if an assertion ends the test; in
            // the first pass there is nothing to delete.
            delete std::exchange(root, nullptr);
            store.loadResult.items = {itemFrom("Copied text", std::nullopt, 1'800'000'000)};
            model = std::make_unique<OrvaneAppModel>(
                generator, store, OrvaneRequestFactory(preferences), views.clock,
                [] { return OrvaneInvocationMetadata{}; }, nullptr, nullptr, nullptr, nullptr,
                [] { return Date{1'800'001'000}; });
            settle();
            showRoot();
            // A child added to a window that is already visible stays hidden until it is shown
            // itself. That is the case from the second pass on.
            root->show(); // the window shows already
            model->show(item(0), OrvaneAction::summarize);
            settle();
            ASSERT_TRUE(generator.lastCallStarted());
            ScriptedGenerator::Call& call = *generator.calls.back();
            // Looked up at each check, because the output view appears only once there is text and
            // may be replaced later. Null means that no text is shown yet.
            const auto shownDocument = [&]() -> const QTextDocument* {
                OrvaneDetailView* detail = root->detailView();
                OrvaneOutputView* output = detail == nullptr ? nullptr : detail->outputView();
                return output == nullptr ? nullptr : output->markdownView()->document();
            };
            std::size_t sent = 0;
            std::size_t nextPublication = steadyBytes;
            for (const std::string& piece : providerPieces(answer)) {
                call.send(piece);
                sent += piece.size();
                if (sent >= nextPublication) {
                    // First the pieces sent so far reach the model, then 80 ms pass so that it may
                    // publish, and the second settle brings the publication into the view. Without
                    // the first, the clock could move before the text has arrived.
                    settle();
                    views.advance(0.08);
                    settle();
                    // True when the stall lies within the next 40 bytes. With a stall at 100 and
                    // 83 bytes sent, 83 < 100 <= 123 holds, and the next check waits for byte 723.
                    // By then the stall is behind, so it happens once at most.
                    const bool stalls = stall && sent < *stall && *stall <= sent + steadyBytes;
                    nextPublication = sent + (stalls ? burstBytes : steadyBytes);
                    const QTextDocument* document = shownDocument();
                    ASSERT_NE(document, nullptr);
                    EXPECT_EQ(misnumberedItems(*document, true), std::vector<std::string>{})
                        << "streaming, after " << sent << " bytes";
                }
            }
            call.finish();
            settle();
            // Finishing does not move the clock, so one more interval passes before the final
            // document is read.
            views.advance(0.08);
            settle();
            const QTextDocument* document = shownDocument();
            ASSERT_NE(document, nullptr);
            // The number check reports only blocks it recognises as items. Comparing the counts as
            // well catches items that were lost or merged into a paragraph.
            EXPECT_EQ(numberedItemCount(*document), numberedItemCount(answer)) << "finished, whole";
            EXPECT_EQ(misnumberedItems(*document, false), std::vector<std::string>{}) << "finished";
        }
    }
}
