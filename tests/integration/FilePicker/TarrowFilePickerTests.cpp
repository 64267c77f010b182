/*
 * Drives the file picker's dialog over a real panel window and checks its answer, its stacking and
 * the pin it holds on the panel. A test passes the picker's task to start(), which stores the
 * answer in a shared PickOutcome; the test then sends keys with xdotool and polls that outcome
 * through finishes(). The polling runs the event loop, so the dialog handles its keys and the
 * coroutine resumes during the waits. Input therefore comes after dialogIsReady(), when the dialog
 * has the keyboard.
 */
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/X11TarrowPanelWindowFactory.h"

#include "TarrowKit/App/TarrowFilePicker.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"

#include "RootScreenshot.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// These tests run inside tests/support/with-x-session.sh: Xvfb with openbox and no session
// bus, so the dialog is Qt's own. They answer it as a person would, with xdotool.

namespace {

// Blocks for up to 5 s without running the event loop, so keys sent to our own dialog are handled
// only in a later wait. The exit status is not checked; a failed key shows up as an outcome that
// never finishes.
void filePickerRunTool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(5000);
}

void typeText(const std::string& text)
{
    filePickerRunTool({"type", "--delay", "5", QString::fromStdString(text)});
}

void pressKey(const QString& key)
{
    filePickerRunTool({"key", key});
}

// Keeps the event loop running for the whole pause, which a plain sleep would not. The wait's own
// limit of 5000 ms caps it.
void filePickerPause(int milliseconds)
{
    waitUntil([deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)] {
        return std::chrono::steady_clock::now() > deadline;
    });
}

struct PickOutcome {
    bool finished = false;
    TarrowFilePresenting::Result result;
};

// Both parameters are held by value in the coroutine, so the outcome lives on while the pick is
// pending, even if the test has returned. The result is stored before the flag, so a finished
// outcome has its answer; a pick that throws leaves the flag false.
QCoro::Task<> pickInto(QCoro::Task<TarrowFilePresenting::Result> pick, std::shared_ptr<PickOutcome> outcome)
{
    outcome->result = co_await std::move(pick);
    outcome->finished = true;
}

// A panel view that paints itself, so the screenshot shows where the panel is.
class PaintedPanelView final : public QWidget {
public:
    explicit PaintedPanelView(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(20, 20, 24));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(chrome()), 24, 24);
    }

public:
    // Shared by the painting, the window's regions and the overlap check, so that the three agree
    // on where the panel is.
    static QRect chrome() { return QRect(200, 0, 620, 300); }
};

class TarrowFilePickerTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<TarrowScreen> screen = screens.mainScreen();
        ASSERT_TRUE(screen);
        // The panel takes the upper half of the screen, from the screen's top-left corner.
        const QRect frame(screen->frame.topLeft(), QSize(screen->frame.width(), screen->frame.height() / 2));
        window = factory.makeWindow({.screen = *screen, .frame = frame, .makeRootView = [](QWidget* parent) {
                                         return new PaintedPanelView(parent);
                                     }});
        const QRegion chrome(PaintedPanelView::chrome());
        window->setRegions(chrome, chrome);
        window->orderFront();
        ASSERT_TRUE(waitUntil([&] { return window->windowHandle()->isExposed(); })) << "the panel never appeared";

        // Asked through the fixture at each call, so the picker gets null once a test has reset
        // the window.
        picker->setPanelWindowProvider([this]() -> QWindow* { return window ? window->windowHandle() : nullptr; });
        std::ofstream(folder / "notes.txt") << "notes\n";
    }

    void TearDown() override
    {
        // An early return from a failed assertion can leave the dialog open. It is rejected and
        // its request finished before the panel window goes.
        if (picker->activePanel()) {
            picker->activePanel()->reject();
            waitUntil([&] { return !picker->isPresenting(); });
        }
        window.reset();
        QCoreApplication::processEvents();
    }

    std::shared_ptr<PickOutcome> start(QCoro::Task<TarrowFilePresenting::Result> pick)
    {
        auto outcome = std::make_shared<PickOutcome>();
        // QCoro tasks start at once, so a pick that needs no waiting is finished when this
        // returns. Storing a second task drops only the handle of the first, which runs on to its
        // own outcome.
        pickTask = pickInto(std::move(pick), outcome);
        return outcome;
    }

    // The dialog is up, has the keyboard and belongs to the panel window.
    bool dialogIsReady()
    {
        // Read once, so the dialog must exist by the time start() returns. A null pointer never
        // satisfies the condition and gives false after the time limit.
        QFileDialog* dialog = picker->activePanel();
        return waitUntil([&] {
            return dialog && dialog->isVisible() && dialog->windowHandle()->isExposed()
                   && QApplication::activeWindow() == dialog;
        });
    }

    bool finishes(const PickOutcome& outcome)
    {
        return waitUntil([&] { return outcome.finished; });
    }

    QtTarrowScreens screens;
    X11TarrowPanelWindowFactory factory;
    std::unique_ptr<TarrowPanelWindow> window;
    std::shared_ptr<TarrowPresentationPinning> pinning = TarrowPresentationPinning::make();
    std::shared_ptr<TarrowFilePicker> picker = std::make_shared<TarrowFilePicker>(pinning);
    TemporaryFolder folder;
    std::optional<QCoro::Task<>> pickTask;
};

TEST_F(TarrowFilePickerTest, APathAndReturnChooseTheFileWhileThePanelStaysPinned)
{
    const auto outcome = start(picker->open(TarrowOpenOptions{.directoryURL = folder.path()}, {}));
    ASSERT_TRUE(dialogIsReady());
    EXPECT_TRUE(pinning->isPinned());
    EXPECT_EQ(pinning->activeReasons(), (std::vector<std::string_view>{"file-picker"}));
    // The transient parent ties the dialog to the panel for the window manager, while the null
    // QObject parent keeps the panel from owning and deleting it.
    EXPECT_EQ(picker->activePanel()->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_EQ(picker->activePanel()->parent(), nullptr);
    EXPECT_EQ(picker->activePanel()->fileMode(), QFileDialog::ExistingFile);

    // Gives the dialog time to paint before the screen is captured.
    filePickerPause(500);
    const QImage screenshot = rootScreenshot();
    const QString screenshots = QString::fromUtf8(FILE_PICKER_SCREENSHOT_FOLDER);
    QDir().mkpath(screenshots);
    const char* compositor = std::getenv("COMPOSITOR");
    // The suffix keeps a run under a compositor from overwriting the picture of a run without one.
    const bool composited = compositor && std::string(compositor) == "true";
    screenshot.save(screenshots + "/file-picker-over-panel" + (composited ? "-composited" : "") + ".png");
    // Above the panel: the dialog's own pixels where both lie, not the panel's dark chrome.
    const QRect dialogFrame = picker->activePanel()->frameGeometry();
    // The panel's own coordinates serve as screen coordinates here, which holds while the main
    // screen starts at (0, 0). A 600x400 dialog at (300, 100), for example, would overlap the
    // chrome by 520x200, and the pixel read would be (559, 199).
    const QRect overlap = dialogFrame.intersected(PaintedPanelView::chrome());
    ASSERT_FALSE(overlap.isEmpty()) << "the dialog does not cover the panel; move it in the test";
    EXPECT_NE(screenshot.pixelColor(overlap.center()), QColor(20, 20, 24));

    typeText((folder / "notes.txt").string());
    // Lets the dialog take in the typed path before Return accepts it.
    filePickerPause(300);
    pressKey("Return");
    ASSERT_TRUE(finishes(*outcome));
    ASSERT_TRUE(outcome->result);
    EXPECT_EQ(outcome->result->url(), folder / "notes.txt");
    EXPECT_FALSE(pinning->isPinned());
    EXPECT_FALSE(picker->isPresenting());
}

TEST_F(TarrowFilePickerTest, EscapeAnswersNoneAndReleasesThePin)
{
    const auto outcome = start(picker->open());
    ASSERT_TRUE(dialogIsReady());

    // Made while the first dialog is open. It has to finish inside start(), with no turn of the
    // event loop, and leave the first request's pin in place.
    const auto second = start(picker->open());
    EXPECT_TRUE(second->finished) << "a second request answers at once";
    EXPECT_FALSE(second->result);
    EXPECT_TRUE(pinning->isPinned()) << "without ending the first";
    EXPECT_TRUE(picker->isPresenting());

    pressKey("Escape");
    ASSERT_TRUE(finishes(*outcome));
    EXPECT_FALSE(outcome->result);
    EXPECT_FALSE(pinning->isPinned());
}

TEST_F(TarrowFilePickerTest, ASaveWithAGivenNameAnswersThatPlace)
{
    const auto outcome =
        start(picker->save(TarrowSaveOptions{.nameFieldStringValue = "report.txt", .directoryURL = folder.path()}, {}));
    ASSERT_TRUE(dialogIsReady());
    // The name is already filled in, so Return alone accepts it. The folder holds only notes.txt,
    // so there is no existing report.txt to ask about replacing.
    pressKey("Return");
    ASSERT_TRUE(finishes(*outcome));
    ASSERT_TRUE(outcome->result);
    EXPECT_EQ(outcome->result->urls(), (std::vector{folder / "report.txt"}));
}

TEST_F(TarrowFilePickerTest, ACancelledTokenClosesTheDialogAndAnswersNone)
{
    CancellationToken cancelled;
    cancelled.cancel();
    const auto atOnce = start(picker->open(cancelled));
    EXPECT_TRUE(atOnce->finished) << "a cancelled caller sees no dialog";
    EXPECT_FALSE(atOnce->result);
    EXPECT_FALSE(pinning->isPinned());

    CancellationToken token;
    const auto outcome = start(picker->open(token));
    ASSERT_TRUE(dialogIsReady());
    // Turns null if the dialog is deleted, so the last check accepts a dialog that is either gone
    // or hidden.
    QPointer<QFileDialog> dialog = picker->activePanel();
    // The cancel comes from another thread through a copy of the token, so copies must share their
    // state. After the join the cancel has been made, and the wait below lets the picker act on
    // it.
    std::thread([token] { token.cancel(); }).join();
    ASSERT_TRUE(finishes(*outcome));
    EXPECT_FALSE(outcome->result);
    EXPECT_FALSE(pinning->isPinned());
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST_F(TarrowFilePickerTest, LosingThePanelWindowClosesTheDialogAndAnswersNone)
{
    const auto outcome = start(picker->open());
    ASSERT_TRUE(dialogIsReady());
    QPointer<QFileDialog> dialog = picker->activePanel();

    // Takes the window away under an open dialog. The wait below uses processEvents, which does
    // not deliver a deferred delete requested outside a running event loop, so those events are
    // sent explicitly first.
    window.reset();
    // The panel's widget goes on a later turn of the event loop, which the wait stands for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(finishes(*outcome));
    EXPECT_FALSE(outcome->result);
    EXPECT_FALSE(pinning->isPinned());
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

} // namespace
