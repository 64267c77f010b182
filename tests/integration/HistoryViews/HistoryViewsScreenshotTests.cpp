// The history list, its rows and the compact status on a private X server with a window
// manager; the whole screen is saved in build/…/screenshots for a person to look at.
#include "ManualTime.h"
#include "ScriptedGenerator.h"
#include "ScriptedHistoryStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneAppModel.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "../../application/Views/ViewContextFixture.h"
#include "Views/Components/CompactOrvaneStatusView.h"
#include "Views/History/OrvaneHistoryRow.h"
#include "Views/History/OrvaneHistoryView.h"
#include "fake/InMemoryUserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every call draws a fresh random id, so items with equal texts stay distinct; a test that wants
// an item's row must keep the item and look the row up by its id.
OrvaneHistoryItem item(std::string text, double updated, std::optional<CopySourceApplication> source = std::nullopt)
{
    return OrvaneHistoryItem(Uuid::random(), std::move(text), CopyMetadata{.sourceApplication = std::move(source)}, {},
                             Date{updated});
}

// Must return void, because a fatal assertion returns from the function it stands in. A failed
// save therefore ends only this helper, and the calling test runs on with the failure recorded.
void saveScreen(QWidget& window, const QString& name)
{
    // At least 400 ms in all (40 turns of 10 ms). Events are handled between the sleeps, since a
    // plain sleep would leave the window manager's answers and the repaints they cause waiting in
    // the queue.
    for (int turn = 0; turn < 40; ++turn) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    // Window id 0 stands for the whole screen, so the picture also holds what the window manager
    // draws around the window.
    const QImage screen = window.screen()->grabWindow(0).toImage();
    // Makes missing parent folders too and succeeds if the folder is already there. Its result is
    // not looked at: without a folder the save below fails.
    QDir().mkpath(HISTORY_SCREENSHOT_FOLDER);
    ASSERT_TRUE(screen.save(QString(HISTORY_SCREENSHOT_FOLDER) + "/" + name + ".png"));
}

// The caller owns the window; both tests hold it in a unique_ptr, which also frees the layout and
// the views put into it.
QWidget* darkWindow()
{
    auto* window = new QWidget;
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(24, 24, 28));
    window->setPalette(palette);
    return window;
}

TEST(HistoryViewsScreenshots, ListAndRows)
{
    // Declared before the window so that it is destroyed after it: the views in the window are
    // built on its context.
    ViewContextFixture views;
    std::unique_ptr<QWidget> window(darkWindow());
    auto* columns = new QHBoxLayout(window.get());

    auto* empty = new OrvaneHistoryView(
        views.context, {}, [](const auto&) {}, [](const auto&) {});
    empty->setFixedWidth(360);
    columns->addWidget(empty, 0, Qt::AlignTop);

    const CopySourceApplication editor{.bundleIdentifier = "org.example.Editor", .localizedName = "Text Editor"};
    // Newest first, 10,000 apart. The order matters below, where items[1] is hovered, items[2] is
    // focused and the last one is scrolled to, as their texts say. The fourth holds 4,000 letters
    // without a space, so no word break can shorten it; the fifth runs right to left.
    std::vector<OrvaneHistoryItem> items{
        item("A plain row: the copied text of a short note.", 1'800'000'000, editor),
        item("A hovered row shows its chevron, copy and delete controls.", 1'799'990'000),
        item("A focused row draws the accent ring around its open button.", 1'799'980'000, editor),
        item(std::string("A long preview ") + std::string(4000, 'x') + " that never ends", 1'799'970'000),
        item(
            "\u05D6\u05D4\u05D5 \u05D8\u05E7\u05E1\u05D8 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA "
            "\u05E9\u05E0\u05DB\u05EA\u05D1 "
            "\u05DE\u05D9\u05DE\u05D9\u05DF \u05DC\u05E9\u05DE\u05D0\u05DC \u05D5\u05D4\u05D5\u05D0 "
            "\u05D0\u05E8\u05D5\u05DA "
            "\u05DE\u05E1\u05E4\u05D9\u05E7 \u05DB\u05D3\u05D9 \u05DC\u05E9\u05EA\u05D9 \u05E9\u05D5\u05E8\u05D5\u05EA",
            1'799'960'000),
    };
    auto* list = new OrvaneHistoryView(
        views.context, {items, {}}, [](const auto&) {}, [](const auto&) {});
    list->setFixedWidth(360); // its height is its own
    columns->addWidget(list, 0, Qt::AlignTop);
    window->resize(760, 340);
    window->show();
    // A widget shows keyboard focus only in the active window, so this comes before the setFocus
    // below.
    QApplication::setActiveWindow(window.get());
    runPendingEvents();
    list->rowFor(items[1].id())->setHovered(true);
    list->rowFor(items[2].id())->openButton()->setFocus(Qt::TabFocusReason);
    saveScreen(*window, "history-list");
    // The maximum is read after the first picture, whose event turns have let the layout settle;
    // read earlier, it could be that of an unfinished layout.
    list->scrollArea()->verticalScrollBar()->setValue(list->scrollArea()->verticalScrollBar()->maximum());
    saveScreen(*window, "history-list-scrolled");
    const OrvaneHistoryRow* last = list->rowFor(items.back().id());
    ASSERT_NE(last, nullptr);
    // The row's rectangle is moved into the list's coordinates and must lie wholly inside. In a
    // list 340 high, a row 60 high at y 290 would reach 349 and fail.
    EXPECT_TRUE(list->rect().contains(QRect(last->mapTo(list, QPoint(0, 0)), last->size())))
        << "the last row scrolls wholly into the page";
}

TEST(HistoryViewsScreenshots, CompactStatus)
{
    ViewContextFixture views;
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults, [] { return OutputLanguagePreference::english; }};
    ScriptedGenerator generator;
    std::vector<std::unique_ptr<ScriptedHistoryStore>> stores;
    std::vector<std::unique_ptr<OrvaneAppModel>> models;
    // One model for each state: 0 is set preparing below, 1 has 500 stored items, 2 has an empty
    // history.
    for (int index = 0; index < 3; ++index) {
        auto store = std::make_unique<ScriptedHistoryStore>();
        if (index == 1) {
            for (int count = 0; count < 500; ++count) {
                // Each item is one older than the last, from 1,800,000,000 down to 1,799,999,501,
                // so none is later than the fixed present time given to the model.
                store->loadResult.items.push_back(item("item " + std::to_string(count), 1'800'000'000.0 - count));
            }
        }
        models.push_back(std::make_unique<OrvaneAppModel>(
            generator, *store, OrvaneRequestFactory(preferences), views.clock,
            [] { return OrvaneInvocationMetadata{}; }, [](const OrvaneRequest&) {},
            [](const OrvaneRequest&, const OrvaneOutput&) {}, [](const OrvaneRequest&) {},
            [](const OrvaneHistoryItem&, const OrvaneOutput&) {}, [] { return Date{1'800'000'000}; }));
        // Moving the pointer leaves the store itself where it is, so what the model was given
        // stays valid. The vector of stores is declared before the models and so outlives them.
        stores.push_back(std::move(store));
    }
    runPendingEvents();
    models[0]->beginPreparing(OrvaneAction::summarize);

    std::unique_ptr<QWidget> window(darkWindow());
    auto* row = new QHBoxLayout(window.get());
    std::vector<CompactOrvaneStatusView*> statuses;
    for (auto& model : models) {
        auto* status = new CompactOrvaneStatusView(*model, views.context);
        statuses.push_back(status);
        row->addWidget(status);
    }
    window->resize(160, 60);
    window->show();
    runPendingEvents();
    EXPECT_EQ(statuses[0]->status().content, CompactOrvaneStatusModel::Content::indicator);
    EXPECT_EQ(statuses[1]->status().accessibilityLabel, "500 items in history");
    EXPECT_EQ(statuses[2]->status().accessibilityLabel, "Ready");
    saveScreen(*window, "compact-status");
    // The order matters: the status views were built on the models, so they go first, then the
    // models while their stores and generator still live. The last event turn handles what the
    // teardown queued before the fixture goes.
    window.reset();
    models.clear();
    runPendingEvents();
}

} // namespace
