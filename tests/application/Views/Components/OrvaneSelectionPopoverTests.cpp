/*
 * Exercises a searchable popover list and the picker button that places it. Typing in the search
 * field filters the rows, keys sent to that same field move the list's current row, and choosing
 * or dismissing comes out through callbacks that a recorder stores. Most tests share one set of
 * sample sections, and the scrolling test adds a manual clock to step through the animation. The
 * picker tests check pure placement arithmetic and how the selected value finds its item.
 */
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Components/OrvaneSelectionPopover.h"
#include "ManualTime.h"
#include "TarrowAnimation/TarrowFrameClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Section = OrvaneSelectionPopover::Section;
using Item = OrvaneSelectionItem<std::string>;

const TarrowSchemeColor green{QColor(40, 160, 60), QColor(60, 200, 90)};

// Derives each item's value from its title, so "o3" becomes "id-o3" and a test can tell whether a
// callback delivered the value or the title.
Section section(std::string id, std::optional<std::string> title, std::vector<std::string> titles)
{
    Section result{std::move(id), std::move(title), green, {}};
    // This title hides the parameter of the same name, which was already moved into the result
    // above.
    for (const auto& title : titles) {
        result.items.push_back(Item{.value = "id-" + title,
                                    .title = title,
                                    .icon = OrvaneSelectionIcon::asset("ProviderLogoOpenAI"),
                                    .searchTerms = {"id-" + title}});
    }
    return result;
}

// Seven items in two sections. Names starting with "Gemini" occur in both, so one search can leave
// matches on each side of the section border.
std::vector<Section> models()
{
    return {section("latest", "Latest", {"Gemini 2.5 Pro", "Gemini 2.5 Flash", "Claude Opus"}),
            section("previous", "Previous", {"GPT-4o", "GPT-4.1", "o3", "Gemini 1.5 Pro"})};
}

// Collects what the callbacks report. They hold it by reference, so it must outlive the popover;
// the tests declare it first for that reason.
struct Recorder {
    std::vector<std::string> chosen;
    int dismissals = 0;
};

std::unique_ptr<OrvaneSelectionPopover> makePopover(Recorder& recorder, std::string selected = "id-GPT-4o")
{
    auto popover = std::make_unique<OrvaneSelectionPopover>(
        models(), std::move(selected), "Search models",
        [&](const std::string& value) { recorder.chosen.push_back(value); }, [&] { ++recorder.dismissals; });
    popover->show();
    // Processes the events that showing has queued, so that sizes and the current row are settled
    // when a test reads them.
    QApplication::processEvents();
    return popover;
}

// Delivers the key synchronously and returns the event's accepted flag, which tells the caller
// whether the key was taken.
bool press(QWidget* target, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Reads the list's current row through its accessible text, which is how the highlight can be
// followed while keys go to the search field.
QString currentTitle(const OrvaneSelectionPopover& popover)
{
    return popover.list()->currentIndex().data(Qt::AccessibleTextRole).toString();
}

} // namespace

TEST(OrvaneSelectionPopover, TheListTakesTheModelsHeightAndNoResultsShowsItsText)
{
    Recorder recorder;
    auto popover = makePopover(recorder);
    EXPECT_EQ(popover->width(), 360);
    EXPECT_EQ(popover->list()->height(), 317);
    EXPECT_FALSE(popover->showsNoResults());
    EXPECT_FALSE(popover->findChild<QToolButton*>()->isVisibleTo(popover.get()));
    // Tab must not stop at the list, because the search field is where its keys are handled.
    EXPECT_FALSE(popover->list()->focusPolicy() & Qt::TabFocus);

    // No sample title or search term contains this text, so both sections become empty and the
    // message replaces the list.
    popover->searchField()->setText("zzz");
    EXPECT_TRUE(popover->showsNoResults());
    EXPECT_EQ(popover->findChild<QStackedWidget*>()->height(), 120);
    EXPECT_EQ(OrvaneSelectionPopover::noResultsTitle("zzz"), QString::fromUtf8("No Results for \u201czzz\u201d"));
    press(popover->searchField(), Qt::Key_Return); // nothing highlighted: nothing chosen
    EXPECT_TRUE(recorder.chosen.empty());

    popover->searchField()->setText("   "); // blank: everything, with the clear button
    EXPECT_FALSE(popover->showsNoResults());
    EXPECT_EQ(popover->list()->height(), 317);
    auto* clear = popover->findChild<QToolButton*>();
    EXPECT_TRUE(clear->isVisibleTo(popover.get()));
    EXPECT_EQ(clear->accessibleName(), "Clear search");
    // The field held three blanks, so an empty text afterwards shows that the button cleared them.
    clear->click();
    EXPECT_EQ(popover->searchField()->text(), "");
}

TEST(OrvaneSelectionPopover, KeysInTheSearchFieldMoveChooseAndDismiss)
{
    Recorder recorder;
    auto popover = makePopover(recorder);
    EXPECT_EQ(currentTitle(*popover), "GPT-4o"); // the selection, mirrored for screen readers

    // Lower case still finds the three Gemini rows: 2.5 Pro, 2.5 Flash and 1.5 Pro. GPT-4o, the
    // selection, is filtered out.
    popover->searchField()->setText("gem");
    EXPECT_EQ(currentTitle(*popover), "Gemini 2.5 Pro"); // the selection is hidden: the first
    EXPECT_TRUE(press(popover->searchField(), Qt::Key_Down));
    EXPECT_EQ(currentTitle(*popover), "Gemini 2.5 Flash");
    // Goes back from Flash to 2.5 Pro, the first match, so that the next Up has to wrap.
    EXPECT_TRUE(press(popover->searchField(), Qt::Key_Up));
    EXPECT_TRUE(press(popover->searchField(), Qt::Key_Up)); // wraps to the last, in the other section
    EXPECT_EQ(currentTitle(*popover), "Gemini 1.5 Pro");
    EXPECT_TRUE(press(popover->searchField(), Qt::Key_Return));
    EXPECT_EQ(recorder.chosen, std::vector<std::string>{"id-Gemini 1.5 Pro"});
    // Choosing does not dismiss by itself; the two callbacks are separate.
    EXPECT_EQ(recorder.dismissals, 0);

    EXPECT_TRUE(press(popover->searchField(), Qt::Key_Escape));
    EXPECT_EQ(recorder.dismissals, 1);
    // Escape dismisses at once even with a search typed, and leaves that text as it was.
    EXPECT_EQ(popover->searchField()->text(), "gem");
}

TEST(OrvaneSelectionPopover, ClickingARowChoosesIt)
{
    Recorder recorder;
    auto popover = makePopover(recorder);
    auto* list = popover->list();
    // Looks the row up by its text, so the test does not depend on where section titles sit in the
    // model. With no match, value(0) gives an invalid index, which the assertion below catches.
    const QModelIndex claude =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, "Claude Opus").value(0);
    ASSERT_TRUE(claude.isValid());
    // Emits the list's signal directly, so no mouse position has to be worked out.
    emit list->clicked(claude);
    EXPECT_EQ(recorder.chosen, std::vector<std::string>{"id-Claude Opus"});
}

TEST(OrvaneSelectionPopover, ArrowKeysScrollTheirRowToTheCentreOnTheFrameClock)
{
    // The clocks are declared before the popover that uses them, so they are destroyed after it.
    ManualClock clock;
    TarrowFrameClock frameClock{clock};
    Recorder recorder;
    auto sections = models();
    // Ten rows in place of four make the list taller than its view; without that there would be
    // nothing to scroll.
    sections[1] = section("previous", "Previous", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    OrvaneSelectionPopover popover(
        sections, "id-Gemini 2.5 Pro", "Search models",
        [&](const std::string& value) { recorder.chosen.push_back(value); }, [&] { ++recorder.dismissals; });
    popover.setFrameClock(&frameClock);
    popover.show();
    runPendingEvents();
    QScrollBar* scrollBar = popover.list()->verticalScrollBar();
    ASSERT_GT(scrollBar->maximum(), 0);
    EXPECT_EQ(scrollBar->value(), 0);

    // From the first row, the six steps are Flash, Opus, a, b, c and d, crossing the section
    // border on the way.
    for (int step = 0; step < 6; ++step) { // down to "d", below the fold
        press(popover.searchField(), Qt::Key_Down);
    }
    EXPECT_EQ(currentTitle(popover), "d");
    runPendingEvents();
    EXPECT_LT(scrollBar->value(), 10) << "the scroll eases in, it does not jump";
    // Only now does time move, so the animation runs to its end without real waiting.
    advanceInSteps(clock, 0.15);
    const QRect row = popover.list()->visualRect(popover.list()->currentIndex());
    // Centres and half heights are whole pixels, so a difference of up to 2 is accepted.
    EXPECT_NEAR(row.center().y(), popover.list()->viewport()->height() / 2, 2);
    // The finished animation must release the frame clock, or it would go on ticking for nothing.
    EXPECT_FALSE(frameClock.isTicking());
}

TEST(OrvaneSelectionPicker, ThePopoverGoesUnderTheTriggerElseAboveWithinTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize popover(360, 300);
    struct Case {
        const char* name;
        QRect trigger;
        QPoint expected;
    };
    // Below: the trigger's centre 500 less half of 360 is 320, and its bottom 124 plus a gap of 6
    // is 130. Above: 630 plus 300 would pass 800, so the top is 600 - 300 - 6 = 294. At the sides,
    // -130 becomes 0 and 770 becomes 1000 - 360 = 640.
    const Case cases[] = {
        {"centred below", QRect(400, 100, 200, 24), QPoint(320, 130)},
        {"above when the bottom lacks room", QRect(400, 600, 200, 24), QPoint(320, 294)},
        {"kept inside the left edge", QRect(0, 100, 100, 24), QPoint(0, 130)},
        {"kept inside the right edge", QRect(900, 100, 100, 24), QPoint(640, 130)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(OrvaneSelectionPicker::popoverPosition(testCase.trigger, popover, screen), testCase.expected);
    }
}

TEST(OrvaneSelectionPicker, ShowsTheFirstItemCarryingTheSelectionOrThePlaceholder)
{
    OrvaneSelectionPicker picker("Choose a model", "Search models", "Model", OrvaneSelectionPickerChrome::standard);
    auto sections = models();
    // Two items now carry one value under different titles, so the title found shows which of them
    // won.
    sections[1].items[0].value = "id-Claude Opus"; // the same value in a later section
    sections[1].items[0].title = "Later Claude";
    picker.setSections(sections);
    picker.setSelection("id-Claude Opus");
    EXPECT_EQ(picker.selectedItem()->title, "Claude Opus");
    EXPECT_EQ(picker.accessibleName(), "Model");
    EXPECT_EQ(picker.accessibleDescription(), "Claude Opus");

    // A selection that no item carries is not an error: there is no selected item, and the
    // placeholder is shown.
    picker.setSelection("gone");
    EXPECT_EQ(picker.selectedItem(), std::nullopt);
    EXPECT_EQ(picker.accessibleDescription(), "Choose a model");

    picker.setSelection(std::string(400, 'x'));
    sections[0].items[0].value = picker.selection();
    sections[0].items[0].title = std::string(400, 'x');
    picker.setSections(sections);
    EXPECT_EQ(picker.sizeHint().width(), 280); // a long title never widens the standard trigger past 280
}

TEST(OrvaneSelectionPopover, AHeightLimitShrinksTheListWhichThenScrolls)
{
    Recorder recorder;
    auto popover = makePopover(recorder);
    const int full = popover->height();
    // The limit covers the whole popover, search field included, so the list gives up the 100
    // points and its rows overflow.
    popover->setHeightLimit(full - 100);
    EXPECT_EQ(popover->height(), full - 100);
    EXPECT_GT(popover->list()->verticalScrollBar()->maximum(), 0);

    // A limit smaller than one row gives way to the list's minimum, so the popover may end up
    // taller than asked.
    popover->setHeightLimit(10);
    EXPECT_GE(popover->list()->height(), 34) << "one row stays in sight";

    // The largest int acts as no limit. The full height comes back, so an earlier limit leaves no
    // trace.
    popover->setHeightLimit(std::numeric_limits<int>::max());
    EXPECT_EQ(popover->height(), full);
}
