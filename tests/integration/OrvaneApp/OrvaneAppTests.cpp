// The whole application in process on a private X server with openbox: double copies made by
// our copying program with Control held, answers from a loopback chat-completions server, and
// what the panel, the shell's status and the setup window do; screenshots of the settings and
// setup windows in build/…/screenshots.
#include "KeyringClock.h"
#include "OrvaneAppHarness.h"
#include "OrvaneProcess.h"
#include "RootScreenshot.h"
#include "StalledSecretService.h"
#include "VisibleView.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include "App/AppRuntime.h"
#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "Services/AppPreferencesStore.h"
#include "Services/OrvaneAppModel.h"
#include "Support/Date.h"
#include "Support/QtText.h"
#include "Support/Subscription.h"
#include "Support/UserDefaults.h"
#include "Support/Uuid.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Controls/TarrowCheckBox.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "Views/Components/CompactOrvaneStatusView.h"
#include "Views/Components/FollowingOutputScrollView.h"
#include "Views/Components/HistoryCopyControl.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Components/WindowPlacement.h"
#include "Views/History/OrvaneHistoryRow.h"
#include "Views/History/OrvaneHistoryView.h"
#include "Views/Onboarding/Controls/OnboardingCloseButton.h"
#include "Views/Onboarding/Controls/OnboardingHotkeyRecorder.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Onboarding/Steps/AIOnboardingConnectionPanel.h"
#include "Views/Onboarding/Steps/AIOnboardingStep.h"
#include "Views/Onboarding/Steps/APIKeyOnboardingForm.h"
#include "Views/Onboarding/Steps/DefaultActionOnboardingStep.h"
#include "Views/Onboarding/Steps/HotkeyOnboardingStep.h"
#include "Views/Onboarding/Steps/LaunchAtLoginOnboardingControl.h"
#include "Views/Onboarding/Steps/OnboardingActionChoiceCard.h"
#include "Views/Onboarding/Steps/PreselectedSampleText.h"
#include "Views/Onboarding/Steps/TryItOnboardingStep.h"
#include "Views/Onboarding/Steps/WelcomeOnboardingStep.h"
#include "Views/Result/OrvaneDetailView.h"
#include "Views/Result/OrvaneOutputView.h"
#include "Views/Settings/OrvaneSettingsWindow.h"
#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QRegularExpression>
#include <QCursor>
#include <QScreen>
#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "Plugins/UI/PluginActionBar.h"
#include "Plugins/UI/PluginActionButton.h"
#include "Services/Updates/AppUpdateController.h"
#include "TarrowKit/App/TarrowAppearancePreferences.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowSurface/TarrowView.h"
#include "Views/OrvaneTarrowRootView.h"
#include "Views/Settings/Components/PluginSettingsRow.h"
#include "Views/Settings/Components/SettingsProviderRow.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/Pages/AboutSettingsPage.h"
#include "Views/Settings/Pages/AppearanceSettingsPage.h"
#include "Views/Settings/Pages/GeneralSettingsPage.h"
#include "Views/Settings/Pages/PluginsSettingsPage.h"
#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"
#include "Views/Settings/Pages/ShortcutsSettingsPage.h"
#include "Views/Settings/SettingsRootView.h"
#include "Views/Updates/AppUpdateShelfRow.h"
#include "Views/Updates/AppUpdateTopBarButton.h"
#include "Views/Updates/UpdateDismissButton.h"
#include "linux/JsonFileUserDefaults.h"
#include "Wiring/LinuxTarrowPlatform.h"

#include <QAccessible>
#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolTip>
#include <QPlainTextEdit>
#include <QPointer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QSlider>
#include <QAccessibleTextInterface>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <QStyle>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The application under test runs in this same process, so a plain sleep would freeze it. This
// keeps serving its events for at least the given time, which lets timers, animations and replies
// go on.
void appPause(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        // processEvents returns at once when nothing is pending; the short sleep after it keeps
        // the loop from using a whole processor while it waits.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Whether nothing on screen moves: every animation runs on the process's one frame clock, which
// stops once none does.
bool nothingMoves(OrvaneAppHarness& app)
{
    return !app.platform().frameClock().isTicking();
}

// Whether the panel has come to rest: its chrome at the frame of its present state, and nothing
// moving.
bool panelAtRest(OrvaneAppHarness& app)
{
    // A missing surface counts as not at rest, so waitUntil goes on polling. The frame comparison
    // and the clock cover different cases: the chrome can stand at its final frame while something
    // else still moves, and the clock can stand still while the chrome has yet to reach its frame.
    const TarrowView* surface = visibleView<TarrowView>();
    return surface != nullptr && surface->presentedChromeFrame() == surface->model().chromeFrame() && nothingMoves(app);
}

// `settle`: how long the screen is left to settle first.
void appSaveScreenshot(const QString& name, int settle = 800)
{
    // The pause serves the event loop, so pending repaints and animations reach the screen before
    // it is grabbed. A short `settle`, such as 90 ms, catches a transition midway on purpose.
    appPause(settle);
    const QImage screen = rootScreenshot();
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(ORVANE_APP_SCREENSHOT_FOLDER);
    // Empty when the variable is unset. A run with other settings can give a suffix, so its
    // pictures do not overwrite those of the plain run.
    const QString suffix = qEnvironmentVariable("ORVANE_APP_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(screen.save(QString(ORVANE_APP_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

// Whether X shows the window (mapped, and its parents too), as xwininfo reports it.
bool isViewable(const QWidget& window)
{
    // Asks the X server through a separate program, because QWidget::isVisible() turns true when
    // show() is called, before the window manager has mapped the window. If xwininfo cannot run or
    // prints nothing within five seconds, the answer is false.
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-id", QString::number(window.winId())});
    xwininfo.waitForFinished(5000);
    return QString::fromUtf8(xwininfo.readAllStandardOutput()).contains("Map State: IsViewable");
}

// Finds a window by its C++ type among the top-level widgets, and returns null when none is
// visible. With two visible windows of one type the first in Qt's list wins, and that list has no
// promised order, so tests should keep one at a time.
template <typename Window>
Window* visibleWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<Window*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Matches the exact title, and returns null when no visible top-level widget has it.
QWidget* visibleWindowTitled(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) {
            return widget;
        }
    }
    return nullptr;
}

// The phase can still hold the result of an earlier copy. A test that copies twice therefore
// checks the number of requests together with this, or it would take the first result for the
// second.
bool isResult(const OrvaneTriggerPhase& phase)
{
    return std::holds_alternative<OrvaneTriggerPhase::Result>(phase.value);
}

// Moves the pointer onto the compact panel's status, as a person reaching for the panel does.
void hoverCompactPanel()
{
    // Off the panel first: a pointer left there by an earlier test would have expanded it.
    movePointerTo(QPoint(5, 700));
    // A failed ASSERT leaves just this helper, not the calling test. Callers wait for the expanded
    // state afterwards, and that is where a missing panel stops them.
    ASSERT_TRUE(waitUntil([] { return visibleView<CompactOrvaneStatusView>() != nullptr; }));
    auto* status = visibleView<CompactOrvaneStatusView>();
    const QPoint centre = status->mapToGlobal(status->rect().center());
    movePointerTo(centre);
}

// Clicks the top bar's back control with the pointer, as a person does.
void clickTopBarBack()
{
    // The back control is found through the bar's layout, whose rectangles are in the bar's own
    // coordinates, so the centre is mapped to the screen before the pointer goes there. Waiting
    // for underMouse before the click separates a pointer that missed from a click that did
    // nothing.
    auto* bar = visibleView<TarrowTopBar>();
    ASSERT_NE(bar, nullptr);
    const QPoint back = bar->mapToGlobal(bar->layout().leadingCluster.center().toPoint());
    movePointerTo(back);
    ASSERT_TRUE(waitUntil([bar] { return bar->underMouse(); })) << "the pointer never reached the top bar";
    xdotool({"click", "1"});
}

// Where the application's windows last saw the pointer, from the moves and entries they get
// (every one reaches the window, whichever widget tracks the pointer).
class PointerSightings final : public QObject {
public:
    // Installed on the application object, the filter sees the events of every object living in
    // the main thread. QObject's destructor takes it out again, so an instance on the stack
    // watches for exactly its own lifetime.
    PointerSightings() { qApp->installEventFilter(this); }

    // Allows two pixels in all, counted as horizontal plus vertical distance: for a target of
    // (100, 50), a sighting at (101, 51) counts and one at (102, 51) does not. False until a first
    // event has come.
    bool sawAt(QPoint point) const { return last_ && (*last_ - point).manhattanLength() <= 2; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // isWindowType() is true for QWindow objects, not for widgets. Restricting the filter to
        // them takes each event as it enters the window, before it is handed on to a widget. Moves
        // and entries both derive from QSinglePointEvent in Qt 6, which makes the cast below
        // valid.
        if (watched->isWindowType() && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
            last_ = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
        }
        // False passes the event on, so watching changes nothing for the application.
        return false;
    }

private:
    std::optional<QPoint> last_;
};

// Moves the pointer onto the centre of `widget`, as a person does; returns once the application
// has seen it there, or once the widget has gone. The top bar builds its items anew on any change
// of the application's state, one may come while the pointer rests on an item, and Qt drops a
// move to where it last saw the pointer: a move off an item and back registers only when the
// move off was seen.
void hoverOver(const QWidget& widget)
{
    // With the pointer already on the spot no new event would arrive, and the wait below would run
    // into its time limit; hence the early return.
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    if (QCursor::pos() == centre) {
        return;
    }
    // Has to exist before the pointer moves, since it knows only the events that come after its
    // construction.
    const PointerSightings sightings;
    movePointerTo(centre);
    // The widget may be deleted while the wait serves events. The QPointer turns null then, where
    // the plain reference would dangle.
    const QPointer<const QWidget> target(&widget);
    EXPECT_TRUE(waitUntil([&] { return target.isNull() || sightings.sawAt(centre); }))
        << "the application never saw the pointer on the widget";
}

// Moves the pointer onto the centre of `widget`, as a person reaching for it does; returns once
// the widget knows the pointer is over it, or once it has gone (the top bar's items are built
// anew on a change of state, and the click lands on the new one).
void pointAt(const QWidget& widget)
{
    // Unlike hoverOver this needs no early return: underMouse() is a lasting state of the widget,
    // not an event to catch. A widget covered by another one does not get that state, so the
    // expectation fails there. Being an EXPECT, it lets the caller go on and click.
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    movePointerTo(centre);
    const QPointer<const QWidget> target(&widget);
    EXPECT_TRUE(waitUntil([&target] { return target.isNull() || target->underMouse(); }))
        << "the pointer never reached the widget";
}

// A feed offering one release far above any build, its file signed with a fresh Ed25519 key.
struct SignedUpdateFeed {
    std::string publicKeyBase64;
    std::string xml;

    // Builds a matching set: a fresh key pair, a signature over the file's bytes, and a feed item
    // carrying that signature. The harness gets the public half as its update key, so a signature
    // made with another key would not fit. The secret half is a local of this constructor, and
    // nothing can be signed with it afterwards.
    SignedUpdateFeed()
    {
        // sodium_init returns 0 the first time, 1 when the library is already initialised and -1
        // on failure, so a second feed in the same process passes too.
        EXPECT_GE(sodium_init(), 0);
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        const std::string file = "the release's bytes";
        unsigned char signature[crypto_sign_BYTES];
        // A detached signature covers the bytes of `file` without containing them. The null
        // argument skips the output of its length, which is fixed at crypto_sign_BYTES for
        // Ed25519.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                             secretKey);
        publicKeyBase64 =
            QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64().toStdString();
        const std::string signatureBase64 =
            QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64().toStdString();
        // The raw string and the ordinary literals after it join at compile time, then the
        // computed parts are appended. The length attribute comes from the signed bytes
        // themselves, here 19, so it stays right when that text is changed.
        xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:orvane="https://orvane.org/xml/appcast"><channel><title>Orvane</title>)"
              "<item><title>Orvane 99.0</title><orvane:version>99.0</orvane:version>"
              "<orvane:displayVersion>99.0</orvane:displayVersion>"
              "<enclosure url=\"http://127.0.0.1/files/orvane-99.0.tar.gz\" length=\""
              + std::to_string(file.size()) + "\" type=\"application/gzip\" orvane:signature=\"" + signatureBase64
              + "\"/></item></channel></rss>";
    }
};

// Several pieces, so that a stream with pauses between them shows partial texts before the result
// is complete.
const std::vector<std::string> answerPieces{"The harness ", "copied a sentence ", "twice, ",
                                            "and this is its summary."};

// Shared ground for tests that build the application inside the test body. The harness is a local
// there, so it is destroyed before this fixture: clipboard owners and temporary files outlive the
// application that reads from them. The helpers with ASSERT return early from themselves alone,
// and the test goes on to its own next check.
class OrvaneAppTest : public testing::Test {
protected:
    // A run under with-accessibility-bus.sh is one a screen reader hears: the views' events
    // reach the accessibility bus only once Qt's bridge to it is up.
    void SetUp() override
    {
        if (qEnvironmentVariable("ORVANE_APP_ACCESSIBILITY") == "1") {
            ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); })) << "the accessibility bridge is on";
        }
    }

    // All tests share one X server, so what a test leaves there reaches the next one. A test that
    // failed between pressing and releasing Control would leave the key held; releasing it here is
    // harmless when it is already up. The pointer goes off the panel for the same reason.
    ~OrvaneAppTest() override
    {
        QProcess::execute("xdotool", {"keyup", "ctrl"});
        QProcess::execute("xdotool", {"mousemove", "5", "700"});
        // An X selection lives in the program that owns it, so the copying programs run until the
        // test is over. Each gets three seconds to end after the polite request.
        for (QProcess* owner : owners) {
            owner->terminate();
            owner->waitForFinished(3000);
            delete owner;
        }
    }

    // The key in the in-memory keyring, or in the session's Secret Service when the run asks
    // for it (under with-secret-service.sh).
    static OrvaneAppHarness::Options withKey()
    {
        // Results close by themselves after one second here. That suits tests of the closing
        // itself; a test that needs the panel to stay open replaces `preferences`.
        return {.apiKeys = {{"openRouter", "sk-or-harness"}},
                .realKeyring = qEnvironmentVariable("ORVANE_APP_REAL_KEYRING") == "1",
                .preferences = [](AppPreferencesStore& preferences) {
                    preferences.automaticallyClosesUnattendedResults.set(true);
                    preferences.unattendedResultTimeout.set(1);
                }};
    }

    // As `withKey`, with results staying open until the person closes them.
    static OrvaneAppHarness::Options withKeyKeepingResultsOpen()
    {
        // Assigning `preferences` replaces the whole callback of withKey, so the one-second
        // timeout is not set either.
        OrvaneAppHarness::Options options = withKey();
        options.preferences = [](AppPreferencesStore& preferences) {
            preferences.automaticallyClosesUnattendedResults.set(false);
        };
        return options;
    }

    // Copies twice, 150 ms apart, with Control held, as a person pressing Ctrl+C twice does.
    // Each `offered` is TARGET=PATH of a file holding the exact bytes.
    void copyTwiceWithControl(const QStringList& offered)
    {
        // The pointer stays off the panel, so nothing holds it open.
        xdotool({"mousemove", "5", "700"});
        // Control is held through xdotool while another program does the copying, so the
        // application sees the modifier down at both copies. Key and copies come from separate
        // processes, and the order here is what ties them together: press, both copies, release.
        xdotool({"keydown", "ctrl"});
        auto* owner = new QProcess;
        // Listed before it starts, so the destructor ends it even when an assertion below leaves
        // the function.
        owners.push_back(owner);
        QStringList arguments{"--copies", "2", "--gap-ms", "150"};
        for (const QString& offer : offered) {
            arguments << "--type-file" << offer;
        }
        owner->start(CLIPBOARD_OWNER_PROGRAM, arguments);
        ASSERT_TRUE(owner->waitForStarted());
        QByteArray printed;
        // The output arrives in arbitrary parts, so it is gathered across polls; looking at the
        // latest part alone could miss a line split between two reads. Control is released after
        // both copies are confirmed.
        ASSERT_TRUE(waitUntil([&] {
            printed += owner->readAllStandardOutput();
            return printed.contains("copied 2");
        }));
        xdotool({"keyup", "ctrl"});
    }

    // Presses Control+C twice, 150 ms apart, in an editor that works `busyMilliseconds` on each
    // copy before it takes the clipboard, as one copying a large text does; returns once it has
    // taken it for the second copy. `offered` is TARGET=PATH of a file holding the exact bytes.
    void pressCopyTwiceInABusyEditor(const QString& offered, int busyMilliseconds)
    {
        // Here the key presses themselves make the editor copy, unlike copyTwiceWithControl, where
        // the program copies on its own schedule and Control is merely held.
        xdotool({"mousemove", "5", "700"});
        auto* owner = new QProcess;
        owners.push_back(owner);
        // In one property, as Qt sends what fits in one request.
        owner->start(CLIPBOARD_OWNER_PROGRAM,
                     {"--on-control-key", "--copies", "2", "--busy-ms", QString::number(busyMilliseconds),
                      "--incr-above", "16000000", "--type-file", offered});
        ASSERT_TRUE(owner->waitForStarted());
        QByteArray printed;
        // Keys sent before the editor announces itself would go to whatever window has the focus,
        // and the copies would never come.
        ASSERT_TRUE(waitUntil([&] {
            printed += owner->readAllStandardOutput();
            return printed.contains("ready");
        }));
        // One xdotool run sends both presses with the pause between them. Two runs would add the
        // start of a process to the 150 ms, and the gap would vary with the load of the machine.
        xdotool({"key", "ctrl+c", "sleep", "0.15", "key", "ctrl+c"});
        ASSERT_TRUE(waitUntil([&] {
            printed += owner->readAllStandardOutput();
            return printed.contains("copied 2");
        }));
    }

    // The temporary stream closes at the end of its statement, so the bytes are on disk before the
    // path is returned and a copying program opens it. Binary mode keeps them exact. The same name
    // again overwrites the earlier file, as happens when a loop writes "copied.txt" in each round.
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = QDir(files.path()).filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Removed with its contents when the fixture goes. Members are destroyed after the
    // destructor's body, so the copying programs have ended by then.
    QTemporaryDir files;
    std::vector<QProcess*> owners;
};

// Follows one request through the whole application: copied text, one HTTP request, partial texts,
// the result, the panel opening and then closing by its timeout. Both observers are set up before
// the copy, since a state that passes quickly would be missed by polling.
TEST_F(OrvaneAppTest, ADoubleCopyOfTextStreamsOneAnswerAndThePanelOpensThenClosesItself)
{
    OrvaneAppHarness app(withKey());
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(answerPieces, std::chrono::milliseconds(250)));
    std::vector<std::string> partialTexts;
    Subscription streaming = app.runtime().model().generationStates.observe([&](const auto& states) {
        for (const auto& [key, state] : states) {
            const auto* processing = std::get_if<OrvaneGenerationState::Processing>(&state.value);
            // Empty texts and repeats are left out, so the count measures how often the text
            // changed, not how often observers were called. Two different partial texts are enough
            // to prove streaming; asking for all four pieces would depend on timing.
            if (processing && !processing->partialText.empty()
                && std::find(partialTexts.begin(), partialTexts.end(), processing->partialText) == partialTexts.end()) {
                partialTexts.push_back(processing->partialText);
            }
        }
    });
    std::vector<TarrowState> states;
    Subscription panel = app.coordinator().tarrowStateChanges().sink([&](TarrowState state) {
        // Collapses repeated reports of one state, which leaves the sequence of changes.
        if (states.empty() || states.back() != state) {
            states.push_back(state);
        }
    });

    const std::string copied = "Double copies become summaries: this sentence was copied twice with Control held.";
    copyTwiceWithControl({QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", copied))});

    ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
    EXPECT_GE(partialTexts.size(), 2U) << "the answer arrives piece by piece";
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(app.waitForState(TarrowState::compact, 10000)) << "auto-close after 1 s compacts the panel";
    // Leaves time for a surplus request to show up before the count below insists on exactly one.
    appPause(500);

    ASSERT_EQ(app.aiServer().requests().size(), 1U);
    EXPECT_NE(app.aiServer().requests()[0].body.find("copied twice with Control held"), std::string::npos);
    // The server alone cannot tell which address was meant, because the harness sends everything
    // to the loopback. The recorded URL shows the real endpoint the application asked for.
    ASSERT_EQ(app.requestedURLs().size(), 1U);
    EXPECT_EQ(app.requestedURLs()[0], "https://openrouter.ai/api/v1/chat/completions");
    ASSERT_FALSE(app.runtime().model().history().empty());
    const auto stateWas = [&](TarrowState state) {
        return std::find(states.begin(), states.end(), state) != states.end();
    };
    EXPECT_TRUE(stateWas(TarrowState::expanded));
    EXPECT_EQ(states.back(), TarrowState::compact);
    appSaveScreenshot("app-pill-idle");
}

TEST_F(OrvaneAppTest, ADoubleCopyWhileAResultIsOpenOpensTheNextResult)
{
    OrvaneAppHarness app(withKeyKeepingResultsOpen());
    // Both answers are queued before the first copy and are consumed in order, so the first copy
    // gets the first summary.
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"The first ", "summary."}));
    app.aiServer().enqueue(
        OrvaneAppHarness::chatCompletionStream({"The second ", "summary."}, std::chrono::milliseconds(100)));

    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("first.txt", "The first sentence copied twice."))});
    ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));

    // Recording begins once the first result is open. A compact state found in the list therefore
    // belongs to the second request, and cannot be the one from before the first.
    std::vector<TarrowState> states;
    Subscription panel =
        app.coordinator().tarrowStateChanges().sink([&](TarrowState state) { states.push_back(state); });
    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("second.txt", "The second sentence copied twice."))});
    // The first result still satisfies isResult at this point, so the second request is required
    // as well.
    ASSERT_TRUE(waitUntil(
        [&] { return app.aiServer().requests().size() == 2 && isResult(app.runtime().model().triggerPhase()); }));
    ASSERT_TRUE(app.waitForState(TarrowState::expanded, 5000)) << "the second result opens the panel as the first did";
    EXPECT_NE(std::find(states.begin(), states.end(), TarrowState::compact), states.end())
        << "compact while it was made";
    ASSERT_EQ(app.runtime().model().history().size(), 2U);
    // The history has the newest item first, so index 0 has to be the second copy, and it has to
    // be the selected one.
    EXPECT_EQ(app.runtime().model().selectedItemID(), app.runtime().model().history()[0].id());
    EXPECT_EQ(app.runtime().model().history()[0].sourceText(), "The second sentence copied twice.");
    appSaveScreenshot("app-second-double-copy-result");
}

// Ctrl+Alt+Space opens the panel whatever the request is doing when it is pressed, each time
// in a freshly started application: before the answer's first byte, while it streams, as the
// finished result starts opening the panel (the press must not close it again), and after the
// result closed itself. Opened by the person, the panel stays open past the result's auto-close.
TEST_F(OrvaneAppTest, TheShortcutOpensThePanelAtEveryPhaseOfARequest)
{
    // Four points in the life of one request. The switch below brings the application to the
    // wanted point, and the key press and all checks after it are shared.
    enum class Moment { waitingForTheAnswer, streaming, asTheResultOpensThePanel, afterTheResultClosed };
    const struct {
        Moment moment;
        const char* name;
    } moments[] = {
        {Moment::waitingForTheAnswer, "waiting for the answer"},
        {Moment::streaming, "while the answer streams"},
        {Moment::asTheResultOpensThePanel, "as the result opens the panel"},
        {Moment::afterTheResultClosed, "after the result closed itself"},
    };
    for (const auto& [moment, name] : moments) {
        SCOPED_TRACE(name);
        OrvaneAppHarness app(withKey());
        // The first piece comes after about 2.5 seconds and the others 400 ms apart. That leaves a
        // wide window for pressing the shortcut before the answer's first byte, and another one
        // while it streams.
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(answerPieces, std::chrono::milliseconds(400),
                                                                      std::chrono::milliseconds(2500)));
        // Stays true once a partial text has been seen, so a stream that has already finished
        // still counts as having started.
        bool streamed = false;
        Subscription streaming = app.runtime().model().generationStates.observe([&](const auto& states) {
            for (const auto& [key, state] : states) {
                const auto* processing = std::get_if<OrvaneGenerationState::Processing>(&state.value);
                streamed = streamed || (processing && !processing->partialText.empty());
            }
        });
        copyTwiceWithControl({QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "A sentence to open."))});
        switch (moment) {
        case Moment::waitingForTheAnswer:
            ASSERT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == 1; }));
            // Half a second into the silent 2.5 seconds: the request is out and nothing has come
            // back, which the assertion after it confirms.
            appPause(500);
            ASSERT_FALSE(streamed);
            break;
        case Moment::streaming:
            ASSERT_TRUE(waitUntil([&] { return streamed; }));
            ASSERT_FALSE(isResult(app.runtime().model().triggerPhase()));
            break;
        // No wait for the expanded state here. The press has to land between the result's arrival
        // and the end of the panel's opening.
        case Moment::asTheResultOpensThePanel:
            ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
            break;
        // The full round is waited for, opened and compact again, so the press meets a panel that
        // has finished with its result.
        case Moment::afterTheResultClosed:
            ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
            ASSERT_TRUE(app.waitForState(TarrowState::expanded));
            ASSERT_TRUE(app.waitForState(TarrowState::compact, 10000));
            break;
        }
        // The shortcut is a toggle, so it opens the panel only from a state other than expanded.
        // Were the panel already open, the press would close it and the test would fail for the
        // wrong reason.
        ASSERT_NE(app.tarrowState(), TarrowState::expanded);

        std::vector<TarrowState> states;
        Subscription panel = app.coordinator().tarrowStateChanges().sink([&](TarrowState state) {
            if (states.empty() || states.back() != state) {
                states.push_back(state);
            }
        });
        xdotool({"key", "--clearmodifiers", "ctrl+alt+space"});
        ASSERT_TRUE(app.waitForState(TarrowState::expanded, 5000)) << "the shortcut opens the panel";
        ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
        // Past the auto-close time of an unattended result, twice over.
        appPause(int(2000 * app.runtime().preferences().unattendedResultTimeout()));
        EXPECT_EQ(app.tarrowState(), TarrowState::expanded) << "the panel the person opened stays open";
        // One expanded entry proves that neither the press nor the arriving result opened the
        // panel a second time. The search after it starts at that entry, so a compact state from
        // before the opening does not count.
        EXPECT_EQ(std::count(states.begin(), states.end(), TarrowState::expanded), 1) << "it opened once";
        const auto opened = std::find(states.begin(), states.end(), TarrowState::expanded);
        EXPECT_EQ(std::find(opened, states.end(), TarrowState::compact), states.end())
            << "it did not close after opening";
        EXPECT_NE(visibleView<OrvaneOutputView>(), nullptr) << "the result shows";
    }
}

// Covers the automatic saves of both plugins from one result, then a round in which one of them
// fails. The loopback server plays both the model and Notion, so its replies are queued in the
// order of use: the answer, then the page.
TEST_F(OrvaneAppTest, EachResultIsSavedAsANoteAndANotionPageAndAFailedSaveIsShown)
{
    QTemporaryDir vault;
    const std::string folder = vault.path().toStdString();
    OrvaneAppHarness::Options options = withKeyKeepingResultsOpen();
    options.apiKeys["plugins.notion.apiKey"] = "ntn_harness";
    // `folder` is captured by value, so the callback does not depend on when the harness runs it.
    // The bookmark is stored as data and the display path as text, with the same folder in both.
    options.defaults = [folder](UserDefaults& defaults) {
        defaults.set("orvane.plugins.notion.parentPageID",
                     UserDefaultsValue{std::string("59833787-2cf9-4fdf-8782-e53db20768a5")});
        defaults.set("orvane.plugins.notion.automaticallySavesResults", UserDefaultsValue{true});
        defaults.set("orvane.plugins.obsidian.folderBookmark", UserDefaultsValue{UserDefaultsValue::Data{folder}});
        defaults.set("orvane.plugins.obsidian.folderDisplayPath", UserDefaultsValue{folder});
        defaults.set("orvane.plugins.obsidian.automaticallySavesResults", UserDefaultsValue{true});
    };
    OrvaneAppHarness app(options);
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"## Kettles\n\n", "They boil water."}));
    app.aiServer().enqueue(LoopbackResponse::json(200, R"({"object":"page","id":"a-new-page"})"));
    const auto notes = [&] { return QDir(vault.path()).entryList({"*.md"}, QDir::Files); };

    copyTwiceWithControl({QString::fromStdString("UTF8_STRING=" + writeFile("first.txt", "Kettles boil water."))});
    // The page request and the note come from separate saves with no promised order, so the test
    // waits for both together.
    ASSERT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == 2 && notes().size() == 1; }));
    const auto& page = app.aiServer().requests()[1];
    EXPECT_EQ(page.method, "POST");
    EXPECT_EQ(page.target, "/v1/pages");
    EXPECT_EQ(page.header("Authorization"), std::optional<std::string>("Bearer ntn_harness"));
    // The heading "## Kettles" of the answer became the page's title without its marks.
    EXPECT_NE(page.body.find(R"("content":"Kettles")"), std::string::npos) << page.body;
    EXPECT_EQ(app.requestedURLs().back(), "https://api.notion.com/v1/pages");
    QFile note(QDir(vault.path()).filePath(notes().front()));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_TRUE(note.readAll().contains("They boil water.")) << notes().front().toStdString();

    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"Kettles whistle."}));
    app.aiServer().enqueue(LoopbackResponse::json(502, "<html>Bad gateway</html>"));
    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("second.txt", "Kettles whistle when done."))});
    ASSERT_TRUE(waitUntil([&] { return app.appState().errorMessage().has_value(); }));
    EXPECT_EQ(app.appState().errorMessage(),
              std::optional<std::string>("Automatic save failed:\nNotion: Notion request failed (HTTP 502)."));
    // The note is written although the page was refused: a failure of one plugin does not stop the
    // other.
    EXPECT_TRUE(waitUntil([&] { return notes().size() == 2; }));
    // Two copies, with one answer and one page request for each. A fourth request and no fifth
    // shows that the failed save was not sent again.
    EXPECT_EQ(app.aiServer().requests().size(), 4U);
    appSaveScreenshot("app-automatic-save-failed");
}

// Moves the pointer onto `widget`'s centre and clicks there, as a person does.
void clickWithPointer(QWidget* widget)
{
    pointAt(*widget);
    xdotool({"click", "1"});
}

QMessageBox* visibleMessageBox()
{
    return visibleWindow<QMessageBox>();
}

// Compares the label exactly, and returns null when the box has no such button.
QAbstractButton* messageBoxButton(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// The Notion and Obsidian buttons under a result, used with the pointer: a save spins, posts
// once and ticks; a repeat asks first; a refused page marks the button and fills the banner;
// Obsidian writes one note; and Escape during a stalled save compacts the panel, closes the
// connection and reports nothing.
TEST_F(OrvaneAppTest, ScreenshotsOfThePluginButtonsSavingAskingBeforeRepeatingAndFailing)
{
    // Plays one result through every state of the plugin buttons. The request count serves as the
    // clock of the test: 1 for the answer, 2 after the first save, 3 after the refused repeat and
    // 4 for the stalled one.
    QTemporaryDir vault;
    const std::string folder = vault.path().toStdString();
    OrvaneAppHarness::Options options = withKeyKeepingResultsOpen();
    options.apiKeys["plugins.notion.apiKey"] = "ntn_harness";
    options.defaults = [folder](UserDefaults& defaults) {
        defaults.set("orvane.plugins.notion.parentPageID",
                     UserDefaultsValue{std::string("59833787-2cf9-4fdf-8782-e53db20768a5")});
        // Automatic saving is off for both plugins, so a save in this test comes from a click.
        defaults.set("orvane.plugins.notion.automaticallySavesResults", UserDefaultsValue{false});
        defaults.set("orvane.plugins.obsidian.folderBookmark", UserDefaultsValue{UserDefaultsValue::Data{folder}});
        defaults.set("orvane.plugins.obsidian.folderDisplayPath", UserDefaultsValue{folder});
        defaults.set("orvane.plugins.obsidian.automaticallySavesResults", UserDefaultsValue{false});
    };
    OrvaneAppHarness app(options);
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"## Kettles\n\n", "They boil water."}));
    const auto notes = [&] { return QDir(vault.path()).entryList({"*.md"}, QDir::Files); };

    copyTwiceWithControl({QString::fromStdString("UTF8_STRING=" + writeFile("kettles.txt", "Kettles boil water."))});
    ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(waitUntil([] { return visibleView<PluginActionBar>() != nullptr; }));
    PluginActionBar* bar = visibleView<PluginActionBar>();
    ASSERT_EQ(bar->buttons().size(), 2U);
    // Guarded pointers, since the buttons are used through many waits in which the views could be
    // built anew.
    QPointer<PluginActionButton> notion = bar->button(OrvanePluginID::notion);
    QPointer<PluginActionButton> obsidian = bar->button(OrvanePluginID::obsidian);
    auto* output = visibleView<OrvaneOutputView>();
    // Three buttons of 28 with two gaps of 4 make 92.
    EXPECT_EQ(output->actionsColumn()->height(), 3 * 28 + 2 * 4) << "copy, Notion and Obsidian in one column";
    EXPECT_EQ(notion->model().icon(), PluginActionButtonModel::Icon::logo);
    const QPoint onNotion = notion->mapToGlobal(notion->rect().center());
    movePointerTo(onNotion);
    appSaveScreenshot("app-plugin-button-hover");

    LoopbackResponse slowPage = LoopbackResponse::json(200, R"({"object":"page","id":"a-new-page"})");
    // A pause put before the body holds the reply back for two and a half seconds. Without it the
    // save would be over before the spinner could be seen and photographed.
    slowPage.body.insert(slowPage.body.begin(),
                         LoopbackResponse::Step{LoopbackResponse::Step::Pause{std::chrono::milliseconds(2500)}});
    app.aiServer().enqueue(slowPage);
    xdotool({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return notion->spinner()->isVisible(); }));
    EXPECT_FALSE(notion->isEnabled());
    appSaveScreenshot("app-plugin-button-spinner", 400);
    // The tick is temporary: the logo returns soon after, as checked further down. So the test
    // catches the tick first, photographs it after just 100 ms, and does its counting afterwards.
    ASSERT_TRUE(waitUntil([&] { return notion->model().icon() == PluginActionButtonModel::Icon::checkmark; }, 8000));
    appSaveScreenshot("app-plugin-button-tick", 100);
    ASSERT_EQ(app.aiServer().requests().size(), 2U);
    EXPECT_EQ(app.aiServer().requests()[1].target, "/v1/pages");
    EXPECT_TRUE(waitUntil([&] { return notion->model().icon() == PluginActionButtonModel::Icon::logo; }));

    // Queued before the click, although the alert comes first. The reply stays in the queue until
    // the repeat is confirmed.
    app.aiServer().enqueue(
        LoopbackResponse::json(400, R"({"object":"error","status":400,"message":"Could not find page."})"));
    clickWithPointer(notion);
    ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
    QMessageBox* alert = visibleMessageBox();
    EXPECT_EQ(alert->text(), "Save to Notion again?");
    EXPECT_EQ(alert->informativeText(), "This result has already been saved to Notion.");
    EXPECT_EQ(app.aiServer().requests().size(), 2U) << "nothing is sent before the answer";
    appSaveScreenshot("app-plugin-repeat-alert");
    EXPECT_EQ(app.tarrowState(), TarrowState::expanded) << "the alert holds the panel open";
    ASSERT_EQ(visibleMessageBox(), alert);
    clickWithPointer(messageBoxButton(alert, "Save Again"));
    ASSERT_TRUE(waitUntil([&] { return notion->model().icon() == PluginActionButtonModel::Icon::warning; }, 8000));
    EXPECT_EQ(app.aiServer().requests().size(), 3U);
    // The banner puts the plugin's name before the message, and the message already starts with
    // it, so the word appears twice here and once in the button's own label.
    EXPECT_EQ(app.appState().errorMessage(), std::optional<std::string>("Notion: Notion: Could not find page."));
    EXPECT_EQ(notion->accessibleLabel(), "Notion: Could not find page.");
    // The tooltip holds the message turned into rich text, so characters such as "<" in a server's
    // message show as themselves instead of being read as markup.
    EXPECT_EQ(notion->toolTip(), Qt::convertFromPlainText("Notion: Could not find page."));
    const QPoint onWarning = notion->mapToGlobal(notion->rect().center()); // under the banner now
    movePointerTo(onWarning);
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText("Notion: Could not find page."));
    appSaveScreenshot("app-plugin-button-warning", 300);

    clickWithPointer(obsidian);
    ASSERT_TRUE(waitUntil([&] { return notes().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return obsidian->model().icon() == PluginActionButtonModel::Icon::checkmark; }));
    // Keyboard focus shows a ring; the pointer rests on the text, which keeps the panel open.
    const auto clickOnText = [&] {
        const QPoint onText = output->mapToGlobal(QPoint(40, 40));
        movePointerTo(onText);
        xdotool({"click", "1"});
        EXPECT_TRUE(waitUntil([&] { return output->window()->isActiveWindow(); })) << "the click focuses the panel";
    };
    clickOnText();
    // Tab is given as the reason because the ring belongs to keyboard focus; a focus that came
    // from a click would not be the case to photograph.
    notion->setFocus(Qt::TabFocusReason);
    appSaveScreenshot("app-plugin-button-focus");

    // A save that stalls ends with the panel: the connection closes and nothing is reported.
    app.appState().setErrorMessage(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return visibleView<TarrowTransientStatusBanner>() == nullptr && panelAtRest(app); }))
        << "the banner goes and the result moves up";
    LoopbackResponse stalled;
    // With chunked framing the headers can go out with no length announced, and the body then
    // simply does not come. The save stays in flight until something ends it.
    stalled.framing = LoopbackResponse::Framing::chunked;
    stalled.header("Content-Type", "application/json").stall();
    app.aiServer().enqueue(stalled);
    clickWithPointer(notion);
    // The window manager has placed the box once it gives it the focus.
    ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr && visibleMessageBox()->isActiveWindow(); }));
    clickWithPointer(messageBoxButton(visibleMessageBox(), "Save Again"));
    // The message prints the button, alert, panel and banner states, because a missing fourth
    // request can have its cause in any of them.
    ASSERT_TRUE(waitUntil([&] { return app.aiServer().requests().size() == 4U; }))
        << app.aiServer().requests().size() << " requests; status " << notion->model().status().index() << ", alert "
        << (visibleMessageBox() != nullptr) << ", state " << int(app.tarrowState()) << ", help "
        << notion->model().helpText() << ", banner " << app.appState().errorMessage().value_or("none");
    EXPECT_TRUE(notion->spinner()->isVisible());
    clickOnText();
    xdotool({"key", "Escape"});
    ASSERT_TRUE(app.waitForState(TarrowState::compact, 5000)) << "Escape compacts the panel";
    // Connections are counted from zero: answer, first save, refused repeat, stalled save. Index 3
    // is therefore the stalled one.
    EXPECT_TRUE(waitUntil([&] { return app.aiServer().clientClosedConnection(3); }))
        << "the stalled save's connection is closed";
    // A failure would be reported as the save ends.
    EXPECT_TRUE(waitUntil([&] {
        // An empty banner alone would prove nothing while the save is still running. Waiting until
        // no execution is in flight makes the check after it meaningful.
        return app.runtime().plugins().executionCoordinator().inFlightExecutionIDs().empty();
    })) << "the save ends";
    EXPECT_EQ(app.appState().errorMessage(), std::nullopt) << "a cancelled save reports nothing";
}

// The X window that has the keyboard.
WId xFocusedWindow()
{
    // Asks the X server instead of Qt, which knows the focus of its own windows alone. Output that
    // is not a number gives 0, and that equals no real window's ID.
    QProcess tool;
    tool.start("xdotool", {"getwindowfocus"});
    tool.waitForFinished(5000);
    return tool.readAllStandardOutput().trimmed().toULongLong();
}

// An editor below the panel, shown with the keyboard, as the window a person works in.
bool showFocusedEditor(QPlainTextEdit& editor)
{
    // activateWindow() is a request to the window manager and takes effect later, so the function
    // returns once X confirms the focus, and false when it does not come in time.
    editor.setWindowTitle("editor");
    editor.setGeometry(100, 400, 500, 300);
    editor.show();
    editor.activateWindow();
    return waitUntil([&] { return xFocusedWindow() == editor.winId(); });
}

// The editor has the focus before the copy, which gives the test two things to check: the panel
// opens without taking the focus, and after a click has given it to the panel, Escape hands it
// back.
TEST_F(OrvaneAppTest, AResultThatFinishedUnseenOpensAtItsTopAndEscapeGivesTheFocusBack)
{
    OrvaneAppHarness app(withKeyKeepingResultsOpen());
    std::vector<std::string> pieces;
    // Thirty paragraphs overflow the view. They stream in about 0.6 seconds while the panel is
    // still compact, so the output view is first seen with the answer finished.
    for (int paragraph = 0; paragraph < 30; ++paragraph) {
        pieces.push_back("Paragraph " + std::to_string(paragraph) + " of a long answer that streamed unseen.\n\n");
    }
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(pieces, std::chrono::milliseconds(20)));

    QPlainTextEdit editor;
    ASSERT_TRUE(showFocusedEditor(editor)) << "the editor never got the focus";

    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "A sentence with a long answer."))});
    ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(waitUntil([] { return visibleView<OrvaneOutputView>() != nullptr; }));
    OrvaneOutputView& output = *visibleView<OrvaneOutputView>();
    QScrollBar* scrollBar = output.scrollView()->verticalScrollBar();
    // A scroll value of 0 says nothing as long as the range is empty. The range must exist and the
    // panel be at rest before the position is checked.
    ASSERT_TRUE(waitUntil([&] { return scrollBar->maximum() > 0 && panelAtRest(app); }))
        << "the answer is longer than the view";
    EXPECT_EQ(scrollBar->value(), 0) << "a result first seen finished starts at its top";
    appSaveScreenshot("app-result-opened-after-finish");
    EXPECT_EQ(xFocusedWindow(), editor.winId()) << "opening took the focus";

    const QPoint onText = output.mapToGlobal(output.rect().center());
    movePointerTo(onText);
    xdotool({"click", "1"});
    // The window's ID is read before Escape, while the output view surely exists.
    const WId panelWindow = output.window()->winId();
    ASSERT_TRUE(waitUntil([&] { return xFocusedWindow() == panelWindow; })) << "a click focuses the panel";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(app.waitForState(TarrowState::compact, 5000)) << "Escape collapses the panel";
    EXPECT_TRUE(waitUntil([&] { return xFocusedWindow() == editor.winId(); }))
        << "the focus goes back to the editor, not to the collapsed panel";
}

// A person types on in an editor while a result drops open by itself and closes again: every key
// stays in the editor.
TEST_F(OrvaneAppTest, KeysTypedWhileAnUnattendedResultOpensAndClosesStayInTheEditor)
{
    OrvaneAppHarness app(withKey());
    // The answer takes about a second, so the typing is well under way when the result opens.
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream({"A summary", " that takes", " a while."},
                                                                  std::chrono::milliseconds(300)));

    QPlainTextEdit editor;
    ASSERT_TRUE(showFocusedEditor(editor)) << "the editor never got the focus";

    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "A sentence to summarize."))});
    // From the request to past the panel's closing, at a person's pace.
    const QString typed = "the person keeps typing in the editor while the result drops open and closes again "
                          "all by itself and every key stays here";
    // The text has 121 characters, and at 100 ms each the typing lasts about twelve seconds. That
    // spans the request, the opening and the one-second timeout.
    QProcess typing;
    typing.start("xdotool", {"type", "--delay", "100", typed});
    // The typing runs beside the test instead of blocking it, since the waits below have to keep
    // serving the application's events.
    ASSERT_TRUE(typing.waitForStarted());
    EXPECT_TRUE(app.waitForState(TarrowState::expanded, 10000)) << "the result did not open by itself";
    EXPECT_TRUE(app.waitForState(TarrowState::compact, 10000)) << "the result did not close by itself";
    // If the typing had ended earlier, the keys would not have covered the moment of closing, and
    // the text in the editor would prove less than it seems to.
    EXPECT_EQ(typing.state(), QProcess::Running) << "the typing ended before the panel closed";
    EXPECT_TRUE(waitUntil([&] { return typing.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(waitUntil([&] { return editor.toPlainText() == typed; }, 5000)) << editor.toPlainText().toStdString();
    EXPECT_EQ(xFocusedWindow(), editor.winId());
}

TEST_F(OrvaneAppTest, AFinishedListIsShownToTheLastRowOfItsViewInEitherDirection)
{
    // The result opens the panel at its full height while the chrome's outline still grows
    // over it: the rows the outline uncovers last show the list too, not what lies behind the
    // window.
    const struct {
        // The same list in both writing directions, because right-to-left text is laid out from
        // the other edge.
        const char* name;
        std::string item;
    } cases[] = {
        {"left to right", ". This is item number N of the list, with enough English text to wrap on two lines.\n"},
        {"right to left", ". هذا هو البند رقم N من القائمة، وفيه نص عربي يكفي ليلتف على سطرين في اللوحة.\n"},
    };
    for (const auto& [name, item] : cases) {
        SCOPED_TRACE(name);
        OrvaneAppHarness app(withKeyKeepingResultsOpen());
        std::vector<std::string> pieces;
        for (int number = 1; number <= 12; ++number) {
            std::string text = std::to_string(number) + item;
            // Replaces the first capital N by the item's number: item 3 reads "3. This is item
            // number 3 of the list, ...". Distinct items make a misplaced row easy to see.
            text.replace(text.find('N'), 1, std::to_string(number));
            pieces.push_back(text);
        }
        app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(pieces, std::chrono::milliseconds(60)));
        copyTwiceWithControl({QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "A list to open."))});
        ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }, 20000));
        ASSERT_TRUE(app.waitForState(TarrowState::expanded));
        // The panel drops around the text it had when it opened; what streamed in during the drop
        // is laid out once the content shows, and the panel then grows to hold it. The list is
        // grabbed when the finished text has the height it asks for and the panel is at rest.
        ASSERT_TRUE(waitUntil([&] {
            const OrvaneOutputView* view = visibleView<OrvaneOutputView>();
            return view != nullptr && view->copyButton() != nullptr && view->height() == view->sizeHint().height()
                   && panelAtRest(app);
        })) << "the finished list never came to rest";

        const OrvaneOutputView& output = *visibleView<OrvaneOutputView>();
        QWidget& window = *output.window();
        // The output's rectangle is mapped into its window, because the grab below takes
        // coordinates relative to the window it is given.
        const QRect area(output.mapTo(&window, QPoint(0, 0)), output.size());
        const QImage shown = window.windowHandle()
                                 ->screen()
                                 ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                                 .toImage();
        // The grabbed image is measured in device pixels and the widget in logical ones, so the
        // two agree at a scale of 1. At a scale of 2 the image would be twice as wide and high.
        ASSERT_EQ(shown.size(), area.size());
        std::vector<int> clearRows;
        for (int y = 0; y < shown.height(); ++y) {
            int clear = 0;
            for (int x = 0; x < shown.width(); ++x) {
                // A comparison counts as 1 or 0, so this adds up the pixels of the row that are
                // not fully opaque.
                clear += qAlpha(shown.pixel(x, y)) < 255;
            }
            // A row fails when more than half of it is see-through. A few transparent pixels, such
            // as those at a rounded corner, do not make a row count.
            if (clear > shown.width() / 2) {
                clearRows.push_back(y);
            }
        }
        // The message is built only when the expectation fails. That is what permits front() here,
        // which must not be called on an empty vector.
        EXPECT_TRUE(clearRows.empty()) << clearRows.size() << " see-through rows of " << shown.height() << ", from row "
                                       << clearRows.front();
    }
}

TEST_F(OrvaneAppTest, WithoutAKeyADoubleCopyOpensTheSetupWindowAndSendsNothing)
{
    OrvaneAppHarness app;
    // Setup counts as completed in the harness's default options. The window that appears later is
    // therefore opened by the copy, not by the start.
    ASSERT_EQ(visibleWindow<OnboardingWindow>(), nullptr) << "setup was completed";

    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "A sentence to summarize, with no key."))});

    ASSERT_TRUE(waitUntil([] { return visibleWindow<OnboardingWindow>() != nullptr; }));
    // Qt calls the window visible before X has mapped it, so the mapping is awaited on its own.
    EXPECT_TRUE(waitUntil([] { return isViewable(*visibleWindow<OnboardingWindow>()); }));
    appSaveScreenshot("app-onboarding-after-copy");
    EXPECT_TRUE(app.aiServer().requests().empty());
    // The server shows what arrived, and the URL list what the application tried to send. Both
    // must be empty to say that nothing left.
    EXPECT_TRUE(app.requestedURLs().empty());
    EXPECT_EQ(app.tarrowState(), TarrowState::compact);
}

// Run with the session's Secret Service: its daemon stops answering before the start.
TEST_F(OrvaneAppTest, AKeyringThatDoesNotAnswerFreezesNothingAndHoldsUpNoQuit)
{
    if (qEnvironmentVariable("ORVANE_APP_REAL_KEYRING") != "1") {
        GTEST_SKIP() << "needs the session's Secret Service";
    }
    // Declared before the application and filled by beforeLaunch, so the keyring is silent from
    // the first read on and stays so until after the application has been taken down.
    std::optional<StalledSecretService> stalled;
    OrvaneAppHarness::Options options = withKey();
    options.beforeLaunch = [&stalled](OrvaneAppHarness&) { stalled.emplace(); };
    // Returns once the panel has mapped and turned compact.
    auto app = std::make_unique<OrvaneAppHarness>(options);
    ASSERT_TRUE(stalled->isStopped());

    // The copy waits for the keyring, and the program goes on meanwhile.
    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "A sentence to summarize."))});
    runEventLoopFor(300);
    EXPECT_EQ(visibleWindow<OnboardingWindow>(), nullptr) << "no key is not known yet";
    app->runtime().showSettings();
    EXPECT_TRUE(waitUntil([] { return visibleWindow<OrvaneSettingsWindow>() != nullptr; }));

    // Each unanswered call gives up after 30 s; then the copy is answered.
    for (int call = 0; call < 10 && visibleWindow<OnboardingWindow>() == nullptr; ++call) {
        // The timeouts run on a clock that the test moves, so thirty seconds pass in an instant.
        // The number of calls one after another is not fixed here: up to ten are timed out, and
        // the loop ends as soon as the setup window shows. The short event loop lets the next call
        // start before the clock moves again.
        keyringClock().advance(std::chrono::seconds(30));
        runEventLoopFor(200);
    }
    EXPECT_NE(visibleWindow<OnboardingWindow>(), nullptr);
    ASSERT_TRUE(app->runtime().aiConfiguration().feedback().has_value());
    EXPECT_EQ(app->runtime().aiConfiguration().feedback()->message,
              "Keyring error: the keyring did not answer within 30 seconds.");
    EXPECT_TRUE(app->aiServer().requests().empty());

    // A call still waiting for the service holds up no quit.
    app->runtime().aiConfiguration().readStoredCredentialsAgainIfFailed();
    QElapsedTimer quitting;
    quitting.start();
    // Destroying the harness ends the application. The limit of one second of real time is far
    // below the 30 seconds a pending call could take.
    app.reset();
    EXPECT_LT(quitting.elapsed(), 1000);
}

// The readable file is summarised and the other one is named in the banner, so a partly failed
// copy still gives a result.
TEST_F(OrvaneAppTest, TwoCopiedFilesOneUnreadableGiveAResultAndKeepTheSkippedNotice)
{
    OrvaneAppHarness app(withKey());
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(answerPieces));
    const std::string notes =
        writeFile("notes.txt", "Meeting notes: the harness reads this file and leaves the other.");
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of ELF is one. The explicit length of 12 is needed for the zero bytes, at which the
    // string would otherwise end.
    const std::string tape = writeFile("tape.bin", std::string("\x7f"
                                                               "ELF\x02\x01\x01\x00\x00\xff\xfe\x80",
                                                               12));
    // The text/uri-list format separates its entries with CR LF, and the last one gets it too.
    const std::string list = "file://" + notes + "\r\nfile://" + tape + "\r\n";

    copyTwiceWithControl({QString::fromStdString("text/uri-list=" + writeFile("list", list))});

    ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    EXPECT_EQ(app.appState().errorMessage(), std::optional<std::string>("Skipped unreadable files: tape.bin."));
    ASSERT_EQ(app.aiServer().requests().size(), 1U);
    const std::string& body = app.aiServer().requests()[0].body;
    EXPECT_NE(body.find("the harness reads this file"), std::string::npos);
    // The file's own bytes are searched for, not its name: nothing of the unreadable file may
    // reach the request.
    EXPECT_EQ(body.find("ELF"), std::string::npos);
}

// A value of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long statusKilobytes(const std::string& field)
{
    // For a line such as "VmRSS:     5120 kB" the text after the colon goes to stol, which skips
    // the blanks and stops at the unit, giving 5120. A field that is not there gives -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Sends a large text through a slow editor and checks that it arrives whole. The time and the
// memory are printed for a person to read, and no limit is set on either.
TEST_F(OrvaneAppTest, ADoubleCopyOfFiveMegabytesInABusyEditorSendsTheWholeText)
{
    OrvaneAppHarness app(withKey());
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(answerPieces));
    std::string copied;
    // Each line carries its own offset, so no two are alike. The loop ends at the first size of at
    // least 5,242,880 bytes.
    while (copied.size() < 5 * 1024 * 1024) {
        copied += "Line " + std::to_string(copied.size()) + " of a long text that an editor copies twice.\n";
    }
    // Marks the end. With the first line it brackets the text, so a body cut at either side is
    // noticed.
    copied += "The last line.";
    const QString offered = QString::fromStdString("UTF8_STRING=" + writeFile("large.txt", copied));
    // Lets the start's own work finish, so the memory it needs is part of the baseline and not of
    // the growth.
    appPause(500);
    // The peak from here on: writing 5 resets it.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long residentBefore = statusKilobytes("VmRSS");

    // Such an editor publishes each copy about a second after its key press, the second
    // only once the first is out, and refuses requests for the first once it has copied again.
    pressCopyTwiceInABusyEditor(offered, 1000);
    // Started after the second copy is confirmed, so the editor's busy time is not measured.
    QElapsedTimer sinceSecondCopy;
    sinceSecondCopy.start();

    ASSERT_TRUE(waitUntil([&] { return !app.aiServer().requests().empty(); }))
        << "status: " << app.appState().errorMessage().value_or("none")
        << "; peak resident growth: " << statusKilobytes("VmHWM") - residentBefore << " KiB";
    const auto untilRequest = sinceSecondCopy.elapsed();
    ASSERT_TRUE(waitUntil([&] { return isResult(app.runtime().model().triggerPhase()); }));
    appPause(500);
    std::printf("From the second copy to the request: %lld ms; peak resident growth: %ld KiB\n",
                static_cast<long long>(untilRequest), statusKilobytes("VmHWM") - residentBefore);

    ASSERT_EQ(app.aiServer().requests().size(), 1U);
    const std::string& body = app.aiServer().requests()[0].body;
    // JSON writes each newline as two characters and adds its own fields, so a body holding the
    // whole text is larger than the text.
    EXPECT_GT(body.size(), copied.size());
    EXPECT_NE(body.find("Line 0 of a long text"), std::string::npos);
    EXPECT_NE(body.find("The last line."), std::string::npos);
    EXPECT_EQ(app.appState().errorMessage(), std::nullopt);
}

TEST_F(OrvaneAppTest, TheHomeShowsTheAnswerStreamingUnderItsSourceAndItsBackGoesToTheList)
{
    auto options = withKey();
    // An empty callback in place of withKey's, so the one-second auto-close is not set and cannot
    // end the test's views.
    options.preferences = [](AppPreferencesStore&) {};
    // The desktop entry must exist before the application looks up the source of a copy. Its file
    // name without ".desktop" is the identifier that the copy offers, and its Name is what the
    // breadcrumb shows.
    options.beforeLaunch = [](OrvaneAppHarness& app) {
        const auto applications = app.home() / ".local" / "share" / "applications";
        std::filesystem::create_directories(applications);
        std::ofstream(applications / "org.example.Kettle.desktop")
            << "[Desktop Entry]\nType=Application\nName=Kettle\nExec=kettle\n";
    };
    OrvaneAppHarness app(options);
    // Slow enough that the answer is still coming after the copy, the hover and the opening
    // spring, however busy the machine.
    std::vector<std::string> slowPieces;
    // Ten pieces a second apart keep the answer coming for about ten seconds.
    for (int index = 0; index < 10; ++index) {
        slowPieces.push_back("Piece " + std::to_string(index) + " of a slow answer. ");
    }
    app.aiServer().enqueue(OrvaneAppHarness::chatCompletionStream(slowPieces, std::chrono::milliseconds(1000)));

    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "Kettles boil water.")),
         QString::fromStdString("org.nspasteboard.source=" + writeFile("source", "org.example.Kettle"))});

    ASSERT_TRUE(waitUntil([] {
        auto* status = visibleView<CompactOrvaneStatusView>();
        return status && status->status().content == CompactOrvaneStatusModel::Content::indicator;
    })) << "the compact slot shows the thinking indicator while the answer comes";
    appSaveScreenshot("app-home-compact-indicator");

    hoverCompactPanel();
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(waitUntil([] { return visibleView<OrvaneTarrowRootView>() != nullptr; }));
    OrvaneTarrowRootView& home = *visibleView<OrvaneTarrowRootView>();
    // Looks at the states as they are now, unlike the latches in other tests: it turns false again
    // when the answer is complete, and the test waits for exactly that later on.
    const auto isStreaming = [&] {
        for (const auto& [key, state] : app.runtime().model().generationStates()) {
            const auto* processing = std::get_if<OrvaneGenerationState::Processing>(&state.value);
            if (processing && !processing->partialText.empty()) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return isStreaming() && home.page() == OrvaneTarrowRootView::Page::detail; }))
        << "while the answer streams the home shows it; page " << int(home.page());
    appSaveScreenshot("app-home-streaming");

    // The end of the streaming and the storing of the result are separate changes, so both are
    // awaited before the page is checked.
    ASSERT_TRUE(waitUntil([&] { return !isStreaming() && !app.runtime().model().history().empty(); }));
    EXPECT_EQ(home.page(), OrvaneTarrowRootView::Page::detail) << "the stored result stays open";
    EXPECT_TRUE(waitUntil([&] { return app.appState().moduleBreadcrumb() == std::optional<std::string>("Kettle"); }))
        << "the breadcrumb names the copy's source by its desktop entry";
    appSaveScreenshot("app-home-result");

    clickTopBarBack();
    EXPECT_TRUE(waitUntil([&] { return home.page() == OrvaneTarrowRootView::Page::history; }))
        << "the top bar's back returns to the list";
    EXPECT_EQ(app.appState().moduleBreadcrumb(), std::nullopt);
    appSaveScreenshot("app-home-list");
}

TEST_F(OrvaneAppTest, AListOfFiveHundredResultsScrolls)
{
    auto options = withKey();
    options.beforeLaunch = [](OrvaneAppHarness& app) {
        FileOrvaneHistoryStore store(app.historyFolder());
        // Items lie one minute apart: number 0 is 500 minutes old, and number 499 one minute old.
        // Distinct dates give the list a definite order.
        const Date start = Date::now().addingSeconds(-500.0 * 60);
        for (int index = 0; index < 500; ++index) {
            const Date date = start.addingSeconds(index * 60.0);
            OrvaneOutput summary{.text = "Summary " + std::to_string(index), .generatedAt = date};
            // Waits for each save to finish. All 500 are on disk before the application starts and
            // reads the folder.
            QCoro::waitFor(store.save(OrvaneHistoryItem(Uuid::random(), "Copied paragraph " + std::to_string(index),
                                                        CopyMetadata{}, {std::move(summary)}, date)));
        }
    };
    OrvaneAppHarness app(options);
    ASSERT_TRUE(waitUntil([&] { return app.runtime().model().history().size() == 500; }));

    hoverCompactPanel();
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(waitUntil([] { return visibleView<OrvaneHistoryView>() != nullptr; }));
    QScrollArea* list = visibleView<OrvaneHistoryView>()->scrollArea();
    QScrollBar* scrollBar = list->verticalScrollBar();
    ASSERT_GT(scrollBar->maximum(), 0);
    const QPoint onList = list->viewport()->mapToGlobal(list->viewport()->rect().center());
    movePointerTo(onList);
    ASSERT_TRUE(waitUntil([list] { return list->viewport()->underMouse(); }));
    // Button 5 is the wheel turned down by one notch in X.
    for (int turn = 0; turn < 8; ++turn) {
        xdotool({"click", "5"});
    }
    EXPECT_TRUE(waitUntil([&] { return scrollBar->value() > 0; })) << "the wheel scrolls the list";
    EXPECT_EQ(app.tarrowState(), TarrowState::expanded);
    appSaveScreenshot("app-home-500-scrolled");
}

// Whether the panel's open chrome lies wholly inside its window, bottom corners included.
bool chromeInsideItsWindow()
{
    // The rectangles are compared as they are drawn at this moment, so during an animation the
    // answer can change between two polls. False while no surface shows.
    const TarrowView* surface = visibleView<TarrowView>();
    return surface && QRectF(surface->window()->rect()).contains(surface->presentedChromeFrame());
}

// Twelve results in the real panel: the list scrolls to its last row, which is then wholly in
// view; that row opens a long summary at the output's full height; and back on the list a row's
// copy menu opens under the pointer and copies. At twice the scale on a 1920 × 1080 screen the
// window is 270 points high: the chrome stays inside it, and the list and the output take the
// room left and scroll.
TEST_F(OrvaneAppTest, ScreenshotsOfTheHomeAtItsEndALongResultAndACopyMenu)
{
    std::string longSummary;
    for (int paragraph = 0; paragraph < 24; ++paragraph) {
        longSummary += "Paragraph " + std::to_string(paragraph)
                       + " of the long summary, long enough to wrap over a couple of lines in the panel.\n\n";
    }
    auto options = withKey();
    options.preferences = [](AppPreferencesStore&) {};
    options.beforeLaunch = [&longSummary](OrvaneAppHarness& app) {
        FileOrvaneHistoryStore store(app.historyFolder());
        // Number 0 becomes the oldest item, twelve minutes back. It holds the long summary, which
        // puts that text behind the last row of the list.
        const Date start = Date::now().addingSeconds(-12.0 * 60);
        for (int index = 0; index < 12; ++index) {
            const Date date = start.addingSeconds(index * 60.0);
            OrvaneOutput summary{.text = index == 0 ? longSummary : "Summary " + std::to_string(index),
                                 .generatedAt = date};
            OrvaneOutput translation{.text = "Translation " + std::to_string(index), .generatedAt = date};
            // Marks the second output as a translation into German. With two outputs per item the
            // row's copy control offers a menu.
            translation.generationMetadata.promptPreferences =
                OrvanePromptPreferences{TranslationPromptPreferences{"German"}};
            QCoro::waitFor(
                store.save(OrvaneHistoryItem(Uuid::random(), "Copied paragraph " + std::to_string(index),
                                             CopyMetadata{}, {std::move(summary), std::move(translation)}, date)));
        }
    };
    OrvaneAppHarness app(options);
    ASSERT_TRUE(waitUntil([&] { return app.runtime().model().history().size() == 12; }));

    hoverCompactPanel();
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(waitUntil([] { return visibleView<OrvaneHistoryView>() != nullptr; }));
    OrvaneTarrowRootView& home = *visibleView<OrvaneTarrowRootView>();
    OrvaneHistoryView* list = home.historyView();
    ASSERT_NE(list, nullptr);
    // The fixed heights below hold at a scale of 1. At a higher scale the window has fewer points
    // to give, and just the containment checks apply.
    const bool roomy = qGuiApp->devicePixelRatio() == 1;
    if (roomy) {
        EXPECT_TRUE(waitUntil([&] { return list->height() == 286; })) << "the page is " << list->height() << " high";
    }
    EXPECT_TRUE(waitUntil(chromeInsideItsWindow));
    QScrollBar* scrollBar = list->scrollArea()->verticalScrollBar();
    const QPoint onList = list->mapToGlobal(QPoint(list->width() / 2, 120));
    movePointerTo(onList);
    ASSERT_TRUE(waitUntil([list] { return list->underMouse(); }));
    // Thirty notches are more than the list should need, since the end of the range is the goal.
    // The pause between them lets the view keep up.
    xdotool({"click", "--repeat", "30", "--delay", "20", "5"});
    ASSERT_TRUE(waitUntil([&] { return scrollBar->maximum() > 0 && scrollBar->value() == scrollBar->maximum(); }));
    const OrvaneHistoryItem oldest = app.runtime().model().history().back();
    OrvaneHistoryRow* last = list->rowFor(oldest.id());
    ASSERT_NE(last, nullptr);
    // Both rectangles are brought into window coordinates, because the row lives inside the
    // scrolled content and its own position says nothing about what is in view.
    const QRect lastInWindow(last->mapTo(last->window(), QPoint(0, 0)), last->size());
    const QRect homeInWindow(home.mapTo(home.window(), QPoint(0, 0)), home.size());
    EXPECT_TRUE(homeInWindow.contains(lastInWindow)) << "the last row lies wholly inside the page";
    EXPECT_TRUE(last->window()->rect().contains(lastInWindow)) << "and inside the panel";
    appSaveScreenshot("app-home-12-scrolled");

    // The last row opens its long summary, which takes the output's full height.
    const QPoint lastRow = last->openButton()->mapToGlobal(last->openButton()->rect().center());
    movePointerTo(lastRow);
    ASSERT_TRUE(waitUntil([last] { return last->openButton()->underMouse(); }));
    xdotool({"click", "1"});
    // The detail view and its output are created after the click, so both are checked for null
    // before they are used.
    ASSERT_TRUE(waitUntil([&] { return home.detailView() != nullptr && home.detailView()->outputView() != nullptr; }));
    OrvaneOutputView* output = home.detailView()->outputView();
    if (roomy) {
        EXPECT_TRUE(waitUntil([&] { return output->height() == 244; }))
            << "the output is " << output->height() << " high";
    }
    EXPECT_TRUE(waitUntil(chromeInsideItsWindow));
    const QRect outputInWindow(output->mapTo(output->window(), QPoint(0, 0)), output->size());
    // Whatever height the output was given, it has to end above the chrome's lower edge; text
    // beyond that is reached by scrolling.
    EXPECT_LE(outputInWindow.bottom(), visibleView<TarrowView>()->presentedChromeFrame().bottom())
        << "the output ends inside the chrome, and scrolls";
    appSaveScreenshot("app-home-long-result");

    // Back on the list, the first row's copy menu.
    clickTopBarBack();
    // The rows are looked up after the transition, since the list view may be a new one and its
    // rows still moving. A position taken too early would send the pointer to an empty place.
    ASSERT_TRUE(
        waitUntil([&] { return home.historyView() != nullptr && !home.isTransitioning() && panelAtRest(app); }));
    OrvaneHistoryRow* first = home.historyView()->rowFor(app.runtime().model().history().front().id());
    ASSERT_NE(first, nullptr);
    const QPoint onFirst = first->mapToGlobal(QPoint(first->width() / 3, first->height() / 2));
    movePointerTo(onFirst);
    // The row shows its controls while the pointer is on it, so the reveal has to come before the
    // copy control can be aimed at.
    ASSERT_TRUE(waitUntil([&] { return first->isRevealed(); }));
    HistoryCopyControl* copy = first->copyControl();
    const QPoint onCopy = copy->mapToGlobal(copy->rect().center());
    movePointerTo(onCopy);
    ASSERT_TRUE(waitUntil([copy] { return copy->underMouse(); }));
    xdotool({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return copy->menu() != nullptr && copy->menu()->isVisible(); }));
    // The outputs are listed in their stored order, so the second entry is the translation. The
    // guarded pointer shows whether the menu is filled anew while open.
    QPointer<QAction> translation = copy->menu()->actions().at(1);
    ASSERT_TRUE(waitUntil([&] { return copy->menu()->windowHandle()->isExposed(); })) << "the menu is mapped";
    ASSERT_FALSE(translation.isNull()) << "the open menu keeps its entries";
    EXPECT_TRUE(first->isRevealed()) << "the row keeps its controls while its menu is open";
    appSaveScreenshot("app-home-copy-menu");
    const QRect entry = copy->menu()->actionGeometry(translation);
    const QPoint onEntry = copy->menu()->mapToGlobal(entry.center());
    movePointerTo(onEntry);
    // The click is sent once the menu itself has highlighted the entry; sooner, it might close the
    // menu without choosing anything.
    ASSERT_TRUE(waitUntil([&] { return copy->menu()->activeAction() == translation; })) << "the entry is highlighted";
    xdotool({"click", "1"});
    // The newest item is number 11 of 0 to 11, and the row under test is the first, hence this
    // text.
    EXPECT_TRUE(waitUntil([] { return QApplication::clipboard()->text() == "Translation 11"; }))
        << QApplication::clipboard()->text().toStdString();
}

// Runs `orvane` in this process's home and display, with `variables` added, serving the
// application's event loop meanwhile (its request channel answers there).
ProgramRun runOrvaneHere(const std::map<QString, QString>& variables = {})
{
    // Starts from the present environment so the second program meets the same home and display. A
    // variable given here replaces an inherited one of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) {
        environment.insert(name, value);
    }
    return runOrvane({}, environment, QDir::currentPath());
}

// A second start of the program shows the running panel as the tray's "Show" does and says so in
// one line; a launch self-check beside the running application runs its test and prints nothing.
TEST_F(OrvaneAppTest, ASecondStartShowsTheRunningPanelAndASelfCheckBesideItPrintsNothing)
{
    OrvaneAppHarness::Options options = withKey();
    // Without this the harness would not answer other starts of the program, and the second one
    // would have no running application to reach.
    options.listensForRequests = true;
    OrvaneAppHarness app(options);
    ASSERT_EQ(app.tarrowState(), TarrowState::compact);

    const ProgramRun second = runOrvaneHere();
    EXPECT_EQ(second.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(second.exitCode, 0);
    // The notice goes to standard error, and standard output stays empty for scripts.
    EXPECT_EQ(second.standardOutput, "");
    EXPECT_EQ(second.standardError, "Orvane is already running; its panel is shown.\n");
    EXPECT_TRUE(app.waitForState(TarrowState::expanded, 5000)) << "the running panel shows";

    const ProgramRun check = runOrvaneHere({{"OPENTARROW_SMOKE_TEST", "1"}});
    EXPECT_EQ(check.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.standardOutput + check.standardError, "");
    // The panel was opened by the second start. A show or a toggle sent by the self-check would be
    // noticed at least when it closed the panel.
    EXPECT_EQ(app.tarrowState(), TarrowState::expanded) << "the self-check sent no request";
}

// `orvane --toggle-panel` takes the global shortcut's toggle in the running application, over the
// request channel: the panel opens, the next one closes it, and while a shortcut is being recorded
// it does nothing, as a press of the shortcut would. It prints nothing.
TEST_F(OrvaneAppTest, TheToggleCommandTogglesTheRunningPanelAsTheShortcutDoes)
{
    OrvaneAppHarness::Options options = withKey();
    options.listensForRequests = true;
    OrvaneAppHarness app(options);
    ASSERT_EQ(app.tarrowState(), TarrowState::compact);
    // Takes the real program through a full start for each toggle. runOrvane returns when it has
    // ended, so the exit code is known before the panel's state is checked.
    const auto toggle = [] {
        return runOrvane({"--toggle-panel"}, QProcessEnvironment::systemEnvironment(), QDir::currentPath());
    };

    const ProgramRun opening = toggle();
    EXPECT_EQ(opening.exitCode, 0) << opening.standardError;
    EXPECT_EQ(opening.standardOutput + opening.standardError, "");
    EXPECT_TRUE(app.waitForState(TarrowState::expanded, 5000)) << "the first toggle opens the panel";

    const ProgramRun closing = toggle();
    EXPECT_EQ(closing.exitCode, 0);
    EXPECT_TRUE(app.waitForState(TarrowState::compact, 5000)) << "the next one closes it";

    // Sets the state directly in place of opening a recorder, since the flag is what holds the
    // toggle back.
    app.appState().isRecordingHotkey = true;
    EXPECT_EQ(toggle().exitCode, 0);
    // Nothing is supposed to happen, so there is no state to wait for. The pause gives a wrongly
    // accepted toggle the time to show.
    appPause(300);
    EXPECT_EQ(app.tarrowState(), TarrowState::compact) << "no toggle while a shortcut is being recorded";
    app.appState().isRecordingHotkey = false;
}

// A preferences file that is not JSON is moved aside, and the start says so: the panel opens on
// its banner, which names where the old file went. Setup comes back, since it was never completed
// as far as the new preferences know.
TEST_F(OrvaneAppTest, UnreadablePreferencesAreReportedInTheBannerAtTheStartNamingTheOldFile)
{
    OrvaneAppHarness::Options options = withKey();
    // The JSON ends in the middle of a string. The file is written in beforeLaunch, so the
    // application meets it at its first read of the preferences.
    options.beforeLaunch = [](OrvaneAppHarness&) {
        std::ofstream(JsonFileUserDefaults::standardFile(), std::ios::trunc) << R"({"orvane.defaultAction": "summ)";
    };
    OrvaneAppHarness app(options);

    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    // The name's ending after the prefix is not known to the test, so the folder is searched. The
    // path found is then used to build the expected message, which proves that the banner names
    // the real file.
    std::vector<std::filesystem::path> setAside;
    for (const auto& entry : std::filesystem::directory_iterator(JsonFileUserDefaults::standardFile().parent_path())) {
        if (entry.path().filename().string().starts_with("defaults.json.unreadable-")) {
            setAside.push_back(entry.path());
        }
    }
    ASSERT_EQ(setAside.size(), 1U);
    EXPECT_EQ(app.appState().errorMessage(),
              "Your preferences could not be read and were reset. The old file was kept as " + setAside[0].string()
                  + ".");
    ASSERT_TRUE(waitUntil([] { return visibleView<TarrowTransientStatusBanner>() != nullptr; }));
    EXPECT_TRUE(waitUntil([] { return visibleWindow<OnboardingWindow>() != nullptr; }));
    // The card holds every line of the wrapped path, whatever font measured it first.
    EXPECT_TRUE(waitUntil([] {
        const auto* banner = visibleView<TarrowTransientStatusBanner>();
        return banner && banner->height() >= banner->heightForWidth(banner->width());
    }));
    appSaveScreenshot("app-preferences-reset-banner");
}

TEST_F(OrvaneAppTest, ScreenshotsOfTheSettingsAndSetupWindows)
{
    {
        // The inner block destroys this application before the next one starts, so two never share
        // the display and the process.
        OrvaneAppHarness app;
        app.runtime().showSettings();
        ASSERT_TRUE(waitUntil([] { return visibleWindowTitled("Orvane Settings") != nullptr; }));
        EXPECT_TRUE(waitUntil([] { return isViewable(*visibleWindowTitled("Orvane Settings")); }));
        appSaveScreenshot("app-settings");
    }
    OrvaneAppHarness firstRun({.completedOnboarding = false});
    // The window is awaited here because the code after it uses it without another check for null.
    ASSERT_TRUE(waitUntil([] { return visibleWindow<OnboardingWindow>() != nullptr; }));
    EXPECT_TRUE(waitUntil([] { return isViewable(*visibleWindow<OnboardingWindow>()); }));
    appSaveScreenshot("app-onboarding");

    // The last step after a trial, its launch-at-login box unchecked and then checked.
    auto* flow = dynamic_cast<OnboardingView*>(visibleWindow<OnboardingWindow>()->content());
    ASSERT_NE(flow, nullptr);
    firstRun.runtime().aiConfiguration().setTokenDraft(AIProvider::openRouter, "sk-or-for-the-screenshot");
    // The key is saved on leaving the AI step, which may wait for the keyring. A trial that
    // succeeded earlier in the walk shows the box as the step opens.
    flow->flow().setTrialCompleted(true);
    // Five steps need four moves. The bound keeps a step that refuses to move on from looping
    // forever, and the assertion after the loop reports it.
    for (int move = 0; move < 4 && flow->flow().step() != OnboardingStep::tryIt; ++move) {
        const OnboardingStep before = flow->flow().step();
        flow->flow().moveForward();
        // A move may finish later, when the keyring has answered, so the next one is made after
        // the step has changed. The result is left unchecked, as the loop's bound and the final
        // assertion cover it.
        waitUntil([&] { return flow->flow().step() != before; });
    }
    ASSERT_EQ(flow->flow().step(), OnboardingStep::tryIt);
    auto* tryIt = dynamic_cast<TryItOnboardingStep*>(flow->stepView());
    ASSERT_NE(tryIt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return tryIt->launchControl()->isVisible() && !flow->transition()->isRunning(); }));
    appSaveScreenshot("setup-launch-at-login-unchecked");
    const TarrowCheckBox& box = *tryIt->launchControl()->checkBox();
    // Aims at the box itself. The widget also includes the label, and its centre would lie
    // somewhere else.
    movePointerTo(box.mapToGlobal(box.boxRect().center().toPoint()));
    xdotool({"click", "1"});
    EXPECT_TRUE(waitUntil([&] { return box.isChecked(); })) << "the click registers the login item";
    appSaveScreenshot("setup-launch-at-login-checked");
}

TEST_F(OrvaneAppTest, ScreenshotsOfAnUpdateOnTheShelfAndThenAsTheTopBarButtonInBothPalettes)
{
    // Declared first because the server's handler and the options refer to it, so it has to live
    // as long as the application.
    const SignedUpdateFeed feed;
    OrvaneAppHarness::Options options;
    options.updateFeedURL = QUrl("http://127.0.0.1/feed.xml");
    options.updatePublicKey = feed.publicKeyBase64;
    options.beforeLaunch = [&feed](OrvaneAppHarness& app) {
        // A handler answers by path, which suits the update check: its requests come at the
        // application's own moments, and a queue would need their exact number beforehand.
        app.aiServer().setHandler([&feed](const LoopbackRecordedRequest& request) {
            if (request.target == "/feed.xml") {
                return LoopbackResponse{.headers = {{"Content-Type", "application/rss+xml"}}}.send(feed.xml);
            }
            return LoopbackResponse::json(404, "{}");
        });
    };
    OrvaneAppHarness app(options);
    AppUpdateController& updates = app.runtime().updates();
    // Waiting for the shelf state covers the whole check: the feed is fetched, its signature
    // accepted and the version found to be newer.
    ASSERT_TRUE(waitUntil([&] { return updates.presentationState() == AppUpdatePresentationState::shelf; }))
        << "the forced check at launch finds the signed release";
    EXPECT_EQ(updates.availableUpdate()->version, "99.0");

    // Changes the palette in a copy of the present preferences, which leaves the other appearance
    // settings as they were.
    const auto setPalette = [&app](TarrowChromePalette palette) {
        TarrowAppearancePreferences appearance = app.appState().appearancePreferences();
        appearance.chromePalette = palette;
        app.appState().replaceAppearancePreferences(appearance);
    };
    // Compares the two on the screen, which spares relating the layouts of the views to each
    // other. The row has to start more than 6 below the bar's lower edge and to have its full
    // height of 34, which also rules out a shelf still growing.
    const auto shelfBelowTheChrome = [] {
        const AppUpdateShelfRow* row = visibleView<AppUpdateShelfRow>();
        const TarrowTopBar* bar = visibleView<TarrowTopBar>();
        if (row == nullptr || bar == nullptr) {
            return false;
        }
        const QRect rowOnScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        return rowOnScreen.top() > barOnScreen.bottom() + 6 && rowOnScreen.height() == 34;
    };

    hoverCompactPanel();
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(waitUntil(shelfBelowTheChrome)) << "the shelf hangs below the expanded chrome";
    const AppUpdateShelfRow& row = *visibleView<AppUpdateShelfRow>();
    EXPECT_EQ(row.drawnTitle(), "Orvane 99.0");
    EXPECT_EQ(visibleView<AppUpdateTopBarButton>(), nullptr) << "only one of the two prompts shows";
    hoverOver(*row.dismissButton());
    // The hover fades in; a value of 1 is its end, and the picture shows the finished look.
    EXPECT_TRUE(waitUntil([&] { return row.dismissButton()->hoverAmount() == 1; }));
    appSaveScreenshot("app-update-shelf-dark");

    setPalette(TarrowChromePalette::light);
    ASSERT_TRUE(waitUntil([&] { return panelAtRest(app); }));
    appSaveScreenshot("app-update-shelf-light");

    // Remind me later: the shelf goes and the button takes its place in the top bar.
    xdotool({"click", "1"});
    // The pointer still rests on the dismiss button from the hover above, so the click needed no
    // new move.
    ASSERT_TRUE(waitUntil([&] { return updates.presentationState() == AppUpdatePresentationState::reminder; }));
    // Storing the dismissed release is what lets the application remember it; the shelf's absence
    // on the screen alone would not show that.
    EXPECT_EQ(app.platform().userDefaults().stringValue("orvane.update.dismissedIdentity"), "99.0|99.0");
    EXPECT_TRUE(waitUntil([] { return visibleView<AppUpdateShelfRow>() == nullptr; })) << "the shelf goes";
    // The pointer, left where the shelf was, is off the panel now, which closes to its compact
    // form: the person reaches for it again.
    ASSERT_TRUE(app.waitForState(TarrowState::compact, 5000));
    hoverCompactPanel();
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    // Presence of 1 and the full width of 26 mean the button has finished appearing. Its position
    // would still shift before that, and the pointer would miss it.
    const auto reminderShown = [] {
        const auto* button = visibleView<AppUpdateTopBarButton>();
        return button != nullptr && button->isOffered() && button->presence() == 1 && button->width() == 26;
    };
    ASSERT_TRUE(waitUntil(reminderShown)) << "the top bar shows the reminder";
    EXPECT_EQ(visibleView<AppUpdateShelfRow>(), nullptr) << "and no shelf";
    const TarrowTopBar& bar = *visibleView<TarrowTopBar>();
    EXPECT_EQ(bar.layout().padlock.left() - bar.layout().trailingItems.right(), 4) << "it stands before the padlock";

    hoverOver(*visibleView<AppUpdateTopBarButton>());
    EXPECT_TRUE(waitUntil([] { return visibleView<AppUpdateTopBarButton>()->hoverAmount() == 1; }));
    appSaveScreenshot("app-update-button-light");
    // The palette's change builds the top bar's items anew: the pointer moves off and back.
    const QPointer<AppUpdateTopBarButton> lightButton = visibleView<AppUpdateTopBarButton>();
    setPalette(TarrowChromePalette::dark);
    // The old button has to be gone as well. Otherwise the wait would be satisfied by the button
    // that the change of palette is about to replace.
    ASSERT_TRUE(waitUntil([&] { return lightButton.isNull() && reminderShown(); }));
    // The new button lies under a pointer that has not moved, and gets no hover from that. Moving
    // onto the bar and back gives it a real entry.
    hoverOver(*visibleView<TarrowTopBar>());
    hoverOver(*visibleView<AppUpdateTopBarButton>());
    EXPECT_TRUE(waitUntil([] { return visibleView<AppUpdateTopBarButton>()->hoverAmount() == 1; }));
    appSaveScreenshot("app-update-button-dark");
}

// The setup window as a first start shows it, walked with the keyboard and the pointer, ending
// with a real double copy of its sentence followed until the result shows in the panel.
// The setup window over a busy editor, its text selected: nothing of the editor may be read
// through the card on any step (the composited run has the window translucent at its corners).
TEST_F(OrvaneAppTest, ScreenshotsOfTheSetupStepsOverABusyWindow)
{
    OrvaneAppHarness app(withKey());
    // Declared after the application, so it is destroyed before it. No parent owns it.
    QPlainTextEdit editor;
    editor.setWindowTitle("busy editor");
    QString text;
    for (int line = 0; line < 120; ++line) {
        text +=
            QStringLiteral("Line %1 of a busy editor behind the setup window, selected and easy to read.\n").arg(line);
    }
    editor.setPlainText(text);
    // Selected text adds strong colour behind the card, so anything showing through would stand
    // out in the pictures.
    editor.selectAll();
    editor.setGeometry(QApplication::primaryScreen()->availableGeometry().adjusted(20, 20, -20, -20));
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return isViewable(editor); }));

    app.runtime().showOnboardingFromSettings();
    ASSERT_TRUE(waitUntil([] { return visibleWindow<OnboardingWindow>() != nullptr; }));
    OnboardingWindow& window = *visibleWindow<OnboardingWindow>();
    ASSERT_TRUE(waitUntil([&] { return isViewable(window) && window.isActiveWindow(); }));
    auto* flow = dynamic_cast<OnboardingView*>(window.content());
    ASSERT_NE(flow, nullptr);
    // The names follow the order of the steps and serve as file names. The last one takes its
    // picture without moving on, and the check after the loop confirms that the walk ended on the
    // last step.
    for (const char* name : {"welcome", "shortcut", "ai", "action", "try-it"}) {
        appSaveScreenshot(QStringLiteral("setup-over-busy-window-%1").arg(name));
        if (flow->flow().step() != OnboardingStep::tryIt) {
            flow->flow().moveForward();
        }
    }
    EXPECT_EQ(flow->flow().step(), OnboardingStep::tryIt);
}

// Walks the setup as a new user would, with the X server delivering the keys and clicks. The one
// queued answer belongs to the trial at the end, so an earlier request would use it up and the
// later count would show it.
TEST_F(OrvaneAppTest, SetupWalksItsFiveStepsToARealDoubleCopyWithScreenshots)
{
    OrvaneAppHarness app({.completedOnboarding = false});
    app.aiServer().enqueue(
        OrvaneAppHarness::chatCompletionStream({"Orvane ", "traduit le texte."}, std::chrono::milliseconds(200)));
    ASSERT_TRUE(waitUntil([] { return visibleWindow<OnboardingWindow>() != nullptr; }));
    OnboardingWindow& window = *visibleWindow<OnboardingWindow>();
    ASSERT_TRUE(waitUntil([&] { return isViewable(window) && window.isActiveWindow(); }));
    auto* flow = dynamic_cast<OnboardingView*>(window.content());
    ASSERT_NE(flow, nullptr);
    const auto step = [&] { return flow->flow().step(); };
    const auto appClickOn = [](const QWidget& widget) {
        const QPoint centre = widget.mapToGlobal(widget.rect().center());
        movePointerTo(centre);
        xdotool({"click", "1"});
    };
    EXPECT_EQ(step(), OnboardingStep::welcome);
    auto* welcome = dynamic_cast<WelcomeOnboardingStep*>(flow->stepView());
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == welcome->beginButton(); }))
        << "the focus starts on Begin setup";
    // The expected place is worked out from the pointer's present position by the same placement
    // functions, so the test holds whatever the size of the screen.
    const auto screens = WindowPlacement::currentScreens();
    const auto screen = WindowPlacement::screenUnder(QCursor::pos(), screens);
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(window.geometry(), WindowPlacement::centred(screen->availableGeometry, QSize(800, 520)))
        << "centred on the screen under the pointer";
    appSaveScreenshot("setup-welcome");

    // A drag on the bare backdrop moves the window; the close button's hover shows meanwhile.
    const QRect before = window.geometry();
    // A point in the upper part of the window with no control under it. It is used again later as
    // a neutral place for the pointer.
    const QPoint grab = before.topLeft() + QPoint(300, 45);
    movePointerTo(grab);
    xdotool({"mousedown", "1"});
    appPause(150);
    // Two separate moves after the press, since a drag is recognised from movement with the button
    // held. --sync waits until the pointer has arrived, so the release cannot overtake the moves.
    xdotool({"mousemove", "--sync", QString::number(grab.x() + 40), QString::number(grab.y() + 30)});
    appPause(150);
    xdotool({"mousemove", "--sync", QString::number(grab.x() + 60), QString::number(grab.y() + 40)});
    xdotool({"mouseup", "1"});
    // Checks that the window moved, not how far, because the distance depends on when the drag was
    // recognised.
    EXPECT_TRUE(waitUntil([&] { return window.geometry().topLeft() != before.topLeft(); })) << "dragged";
    // The keys that follow go to the active window, so its focus is awaited after the drag.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    const QPoint onClose = flow->closeButton()->mapToGlobal(flow->closeButton()->rect().center());
    movePointerTo(onClose);
    appSaveScreenshot("setup-welcome-close-hover", 400);
    movePointerTo(grab);

    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return step() == OnboardingStep::hotkey; })) << "Return begins setup";
    auto* shortcut = dynamic_cast<HotkeyOnboardingStep*>(flow->stepView());
    ASSERT_NE(shortcut, nullptr);
    appSaveScreenshot("setup-shortcut");
    appClickOn(*shortcut->recorder()->button());
    ASSERT_TRUE(waitUntil([&] { return shortcut->recorder()->recorder().isRecording(); }));
    EXPECT_TRUE(waitUntil([&] { return shortcut->recorder()->hint() == "Esc to cancel"; }));
    appSaveScreenshot("setup-shortcut-recording");
    // A refused shortcut leaves the prompt as it is: the setup shows no refusal.
    xdotool({"key", "shift+a"});
    // The recorder knows of the refusal, and the checks below show that this step displays none of
    // it: still recording, with the same hint and status.
    ASSERT_TRUE(waitUntil([&] { return shortcut->recorder()->recorder().feedbackMessage().has_value(); }));
    EXPECT_TRUE(shortcut->recorder()->recorder().isRecording());
    EXPECT_EQ(shortcut->recorder()->hint(), "Esc to cancel");
    EXPECT_EQ(shortcut->recorder()->status()->text(), "Works from any app");
    appSaveScreenshot("setup-shortcut-refused");
    xdotool({"key", "ctrl+alt+j"});
    ASSERT_TRUE(waitUntil([&] { return !shortcut->recorder()->recorder().isRecording(); }));
    // What is stored is checked first, then the caps on the screen, which may follow a little
    // later.
    EXPECT_EQ(app.appState().hotkey().displaySymbols(), (std::vector<std::string>{"Ctrl", "Alt", "J"}));
    EXPECT_TRUE(waitUntil([&] {
        return shortcut->recorder()->shownKeys() == std::vector<std::string>{"Ctrl", "Alt", "J"};
    })) << "the caps show the new shortcut";
    appSaveScreenshot("setup-shortcut-recorded", 400);

    movePointerTo(grab);
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return step() == OnboardingStep::ai; }));
    appPause(500);
    EXPECT_FALSE(flow->primaryButton()->isEnabled()) << "no key yet";
    appSaveScreenshot("setup-ai-disabled");
    // The form is reached through the panel's general `details` widget, so the cast also proves
    // that the API key form is the one shown.
    auto* form = dynamic_cast<APIKeyOnboardingForm*>(visibleView<AIOnboardingStep>()->panel()->details());
    ASSERT_NE(form, nullptr);
    appClickOn(*form->keyField());
    ASSERT_TRUE(waitUntil([&] { return form->keyField()->hasFocus(); }));
    // What a screen reader is told of the typing: mask characters, none of the key's.
    static std::vector<QString> toldOfTyping;
    // Qt takes a plain function pointer here, so the lambda can capture nothing; that is why the
    // vector above is static. The handler notes inserted text and leaves other events alone.
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (event->type() == QAccessible::TextInserted) {
            toldOfTyping.push_back(static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
        }
    });
    // Qt keeps one update handler at a time, so installing the one above displaced whatever was
    // there. The masking is put in place again after it, and once more after the handler is
    // removed, so the rest of the run has it as well.
    SecretKeyField::maskAccessibleTextChanges();
    xdotool({"type", "--delay", "5", "sk-or-typed-in-setup"});
    ASSERT_TRUE(waitUntil([&] { return flow->primaryButton()->isEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return form->keyField()->text() == "sk-or-typed-in-setup"; }));
    QAccessible::installUpdateHandler(nullptr);
    SecretKeyField::maskAccessibleTextChanges();
    // Without an active accessibility bridge no such events are sent and the list stays empty, so
    // the check applies to runs under the bus alone.
    if (QAccessible::isActive()) {
        // The typed key has 20 characters and each is reported on its own.
        EXPECT_EQ(toldOfTyping.size(), 20u);
        const QChar mask(
            form->keyField()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form->keyField()));
        // The mask character comes from the style, so the comparison holds for whichever style the
        // run uses. One real character of the key in the list would fail it.
        EXPECT_EQ(toldOfTyping, std::vector<QString>(toldOfTyping.size(), QString(mask)));
    }
    appSaveScreenshot("setup-ai-key-typed");
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return step() == OnboardingStep::action; })) << "the key field passes Return on";
    // The key was typed as a draft, so a usable token shows that leaving the step saved it.
    EXPECT_TRUE(app.runtime().aiConfiguration().hasUsableToken(AIProvider::openRouter)) << "stored";

    auto* action = dynamic_cast<DefaultActionOnboardingStep*>(flow->stepView());
    ASSERT_NE(action, nullptr);
    appPause(500);
    appClickOn(*action->card(OrvaneAction::translate));
    ASSERT_TRUE(waitUntil([&] { return app.runtime().preferences().defaultAction() == OrvaneAction::translate; }));
    appSaveScreenshot("setup-default-action-translation", 400);
    const QWidget& tryItNow = *flow->primaryButton();
    movePointerTo(tryItNow.mapToGlobal(tryItNow.rect().center()));
    appSaveScreenshot("setup-default-action-primary-hover", 400);
    // With the keyboard focus on a card, Return still moves on and changes no choice.
    action->card(OrvaneAction::summarize)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return action->card(OrvaneAction::summarize)->hasFocus(); }));
    xdotool({"key", "Return"});
    // Just 90 ms after the key, to catch one step sliding out and the next one in.
    appSaveScreenshot("setup-step-transition-midway", 90);

    ASSERT_TRUE(waitUntil([&] { return step() == OnboardingStep::tryIt; }));
    // Return was pressed while the other card had the focus. The choice must still be the one made
    // with the click.
    EXPECT_EQ(app.runtime().preferences().defaultAction(), OrvaneAction::translate);
    auto* tryIt = dynamic_cast<TryItOnboardingStep*>(flow->stepView());
    ASSERT_NE(tryIt, nullptr);
    // Both are needed for the trial to work without a click: the selection gives Ctrl+C something
    // to copy, and the focus sends the keys there.
    ASSERT_TRUE(waitUntil([&] {
        return tryIt->sample()->isAllSelected() && QApplication::focusWidget() == tryIt->sample();
    })) << "the sentence is selected and focused without a click";
    appSaveScreenshot("setup-try-it-waiting");

    std::vector<TryItTrial::State> seen;
    Subscription phases = app.runtime().model().triggerPhase.observe([&](const OrvaneTriggerPhase&) {
        QMetaObject::invokeMethod(
            qApp, [&, tryIt] { seen.push_back(tryIt->trialState()); }, Qt::QueuedConnection);
    });
    // Runs beside the test, so the application can handle the first press while the second is
    // still to come. Both presses and the pause are in one command, which keeps the gap at 150 ms.
    xdotoolAlongside({"keydown", "ctrl", "key", "c", "sleep", "0.15", "key", "c", "keyup", "ctrl"});
    // The working state lasts as long as the answer, a few hundred milliseconds, so it is awaited
    // at once and photographed with a short pause.
    ASSERT_TRUE(waitUntil([&] { return tryIt->trialState() == TryItTrial::State::working; })) << "working";
    appSaveScreenshot("setup-try-it-working", 100);
    ASSERT_TRUE(waitUntil([&] { return tryIt->trialState() == TryItTrial::State::success; }, 20000));
    ASSERT_EQ(app.aiServer().requests().size(), 1U) << "one request for the double copy";
    EXPECT_NE(app.aiServer().requests()[0].body.find("without interrupting your work"), std::string::npos);
    ASSERT_TRUE(waitUntil([&] { return tryIt->launchControl()->isVisible(); }));
    EXPECT_TRUE(flow->primaryButton()->isEnabled());
    // The trial opens the panel while the setup window is in use. Had the panel taken the focus,
    // the Return further down would go to the wrong window.
    EXPECT_TRUE(window.isActiveWindow()) << "the panel expanding with the result takes no focus";
    EXPECT_EQ(QApplication::focusWidget(), tryIt->sample());
    appSaveScreenshot("setup-try-it-success");

    const TarrowCheckBox& box = *tryIt->launchControl()->checkBox();
    const QPoint onBox = box.mapToGlobal(box.boxRect().center().toPoint());
    movePointerTo(onBox);
    xdotool({"click", "1"});
    // Lies in the harness's own home, so the login entries of the person running the tests stay
    // untouched.
    const std::filesystem::path autostart = app.home() / ".config" / "autostart";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(autostart) && !std::filesystem::is_empty(autostart); }))
        << "the box writes the autostart entry";
    EXPECT_TRUE(tryIt->launchControl()->checkBox()->isChecked());
    appSaveScreenshot("setup-try-it-launch-at-login", 400);

    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); })) << "Done closes the window";
    EXPECT_TRUE(waitUntil([&] { return !isViewable(window); })) << "unmapped";
    const std::filesystem::path stored = app.home() / ".config" / "org.orvane.Orvane" / "defaults.json";
    // The file may be written after the window has closed, so it is read again on each poll. The
    // pattern allows for spaces around the colon and does not depend on how the JSON is laid out.
    EXPECT_TRUE(waitUntil([&] {
        QFile file(QString::fromStdString(stored.string()));
        static const QRegularExpression completed(QStringLiteral("\"orvane\\.onboarding\\.completed\"\\s*:\\s*true"));
        return file.open(QIODevice::ReadOnly) && completed.match(QString::fromUtf8(file.readAll())).hasMatch();
    })) << "defaults.json holds the completion";
}

// The settings window as a person walks it: clicks with the pointer, keys through the X server.
QWidget* settingsWindow()
{
    return visibleWindowTitled("Orvane Settings");
}

// Needs a visible settings window, as it dereferences what it finds. Callers wait for the window
// first.
SettingsRootView& shownSettings()
{
    return *visibleView<SettingsRootView>();
}

// Null both when no settings window shows and when another page is up. A test can therefore wait
// on it after a click and use the page once it is there.
template <typename Page>
Page* shownSettingsPage()
{
    auto* root = visibleView<SettingsRootView>();
    return root != nullptr ? dynamic_cast<Page*>(root->page()) : nullptr;
}

// pointAt returns when the widget knows of the pointer, so the click lands on it and not on what
// lay under the pointer before.
void appClickOn(const QWidget& widget)
{
    pointAt(widget);
    xdotool({"click", "1"});
}

// Takes the category's number as its row in the list, so the enumeration and the sidebar have to
// keep the same order. The row's rectangle is in the viewport's coordinates, hence the mapping
// from there.
void chooseSettingsCategory(SettingsCategory category)
{
    QListWidget* list = shownSettings().categoryList();
    const QRect row = list->visualItemRect(list->item(static_cast<int>(category)));
    const QPoint centre = list->viewport()->mapToGlobal(row.center());
    movePointerTo(centre);
    ASSERT_TRUE(waitUntil([list] { return list->viewport()->underMouse(); }));
    xdotool({"click", "1"});
}

// The gear of the expanded panel, clicked; returns once the settings window has the keyboard.
void openSettingsWithTheGear(OrvaneAppHarness& app)
{
    // Onto the compact chrome, from off it: an empty home shows no status there.
    movePointerTo(QPoint(5, 700));
    // Aims at the drawn chrome instead of the widget's centre, since the surface widget can be
    // larger than the shape it draws.
    ASSERT_TRUE(waitUntil([] { return visibleView<TarrowView>() != nullptr; }));
    const TarrowView& surface = *visibleView<TarrowView>();
    const QPoint chrome = surface.mapToGlobal(surface.presentedChromeFrame().center().toPoint());
    movePointerTo(chrome);
    ASSERT_TRUE(app.waitForState(TarrowState::expanded));
    ASSERT_TRUE(waitUntil([] { return visibleView<TarrowTopBar>() != nullptr; }));
    appClickOn(*visibleView<TarrowTopBar>()->gear());
    ASSERT_TRUE(waitUntil([] { return settingsWindow() != nullptr && settingsWindow()->isActiveWindow(); }))
        << "the gear opens the settings window";
    // The person moves over to the window; the panel, left, closes behind it.
    hoverOver(*settingsWindow());
    // Waits for the panel to close and come to rest, so later clicks and pictures do not meet a
    // panel in motion.
    ASSERT_TRUE(waitUntil([&] { return app.tarrowState() != TarrowState::expanded; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return panelAtRest(app); }));
}

// The title can change before the page does, so the page has to exist and be visible as well.
bool settingsShow(const QString& title)
{
    auto* root = visibleView<SettingsRootView>();
    return root != nullptr && root->title()->text() == title && root->page() != nullptr && root->page()->isVisible();
}

// A list can have a current item that is not selected; the empty text stands for that case and for
// none at all.
QString highlightedCategory()
{
    const QListWidgetItem* item = shownSettings().categoryList()->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

// Runs the application's own event loop (QCoreApplication::quit() only ends that loop) while
// `act` runs on its first turn; true when the loop was still running `milliseconds` later.
bool applicationKeepsRunningThrough(const std::function<void()>& act, int milliseconds = 1000)
{
    // Any value other than 0 would do. QCoreApplication::quit() ends the loop with 0, so getting 7
    // back proves that the timer ended it and no quit came before.
    constexpr int stillRunning = 7;
    QTimer::singleShot(0, act);
    QTimer::singleShot(milliseconds, [] { QCoreApplication::exit(stillRunning); });
    return QCoreApplication::exec() == stillRunning;
}

TEST_F(OrvaneAppTest, TheGearOpensSettingsWhoseHistoryWalksBackAndForwardAndAltF4KeepsThePlace)
{
    OrvaneAppHarness app(withKey());
    // Set at the start, so the later change to dark is a real change whatever the desktop prefers.
    app.runtime().preferences().interfaceAppearance.set(OrvaneInterfaceAppearance::light);
    // A failed ASSERT inside a helper leaves the helper alone; this wrapper carries the failure
    // over and stops the test here.
    ASSERT_NO_FATAL_FAILURE(openSettingsWithTheGear(app));
    // Kept until the end, where its address is compared to show that reopening gives the same
    // window. The back and forward buttons are also reached through it.
    SettingsRootView& root = shownSettings();
    EXPECT_TRUE(settingsShow("General"));
    EXPECT_NE(shownSettingsPage<GeneralSettingsPage>(), nullptr);
    EXPECT_FALSE(root.backButton()->isEnabled());
    EXPECT_FALSE(root.forwardButton()->isEnabled());
    EXPECT_EQ(highlightedCategory(), "General");

    // General → AI → ChatGPT, Back, Back, Forward, Forward.
    chooseSettingsCategory(SettingsCategory::ai);
    ASSERT_TRUE(waitUntil([] { return settingsShow("AI") && shownSettingsPage<AISettingsPage>() != nullptr; }));
    appClickOn(*shownSettingsPage<AISettingsPage>()->row(AIConnectionOption::chatGPT));
    ASSERT_TRUE(waitUntil([] { return settingsShow("ChatGPT"); }));
    EXPECT_EQ(highlightedCategory(), "AI") << "the detail page keeps its category highlighted";
    appClickOn(*root.backButton());
    ASSERT_TRUE(waitUntil([] { return settingsShow("AI"); }));
    appClickOn(*root.backButton());
    ASSERT_TRUE(waitUntil([] { return settingsShow("General"); }));
    EXPECT_FALSE(root.backButton()->isEnabled());
    EXPECT_EQ(highlightedCategory(), "General");
    appClickOn(*root.forwardButton());
    ASSERT_TRUE(waitUntil([] { return settingsShow("AI"); }));
    appClickOn(*root.forwardButton());
    ASSERT_TRUE(waitUntil([] { return settingsShow("ChatGPT"); }));
    EXPECT_EQ(highlightedCategory(), "AI");
    // At the newest entry there is nothing ahead, and the way back is open. Two steps in each
    // direction prove that going back keeps the entries that lie ahead.
    EXPECT_FALSE(root.forwardButton()->isEnabled());
    EXPECT_TRUE(root.backButton()->isEnabled());

    // Plugins → Notion → Back.
    chooseSettingsCategory(SettingsCategory::plugins);
    ASSERT_TRUE(
        waitUntil([] { return settingsShow("Plugins") && shownSettingsPage<PluginsSettingsPage>() != nullptr; }));
    const auto& rows = shownSettingsPage<PluginsSettingsPage>()->rows();
    // The row is found by its title, so the test does not depend on the order of the plugins.
    const auto notion = std::find_if(rows.begin(), rows.end(),
                                     [](const PluginSettingsRow* row) { return row->title()->text() == "Notion"; });
    ASSERT_NE(notion, rows.end());
    appClickOn(**notion);
    ASSERT_TRUE(waitUntil([] { return settingsShow("Notion"); }));
    EXPECT_EQ(highlightedCategory(), "Plugins");
    appClickOn(*root.backButton());
    ASSERT_TRUE(
        waitUntil([] { return settingsShow("Plugins") && shownSettingsPage<PluginsSettingsPage>() != nullptr; }));
    EXPECT_TRUE(root.forwardButton()->isEnabled());

    // Dark, chosen in the theme menu, darkens the window at once.
    chooseSettingsCategory(SettingsCategory::appearance);
    ASSERT_TRUE(waitUntil([] { return shownSettingsPage<AppearanceSettingsPage>() != nullptr; }));
    QWidget* window = settingsWindow();
    // The present lightness is the measure for the later comparison, which avoids a fixed colour
    // that another style would not meet.
    const int lightWindow = window->palette().color(QPalette::Window).lightness();
    QComboBox* theme = shownSettingsPage<AppearanceSettingsPage>()->themeMenu();
    appClickOn(*theme);
    ASSERT_TRUE(waitUntil([&] { return theme->view()->isVisible(); })) << "the menu opens";
    // End goes to the last entry of the menu and Return takes it; dark is that entry, as the wait
    // below confirms.
    xdotool({"key", "--clearmodifiers", "End"});
    xdotool({"key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(waitUntil(
        [&] { return app.runtime().preferences().interfaceAppearance() == OrvaneInterfaceAppearance::dark; }));
    // Checked without a wait on purpose, right after the preference has changed.
    EXPECT_LT(window->palette().color(QPalette::Window).lightness(), lightWindow) << "in the same turn as the choice";
    const QPoint middle = window->mapToGlobal(window->rect().center());
    // Reads one pixel of the real screen, where lightness runs from 0 to 255. The palette could be
    // dark while the window still shows its old picture.
    EXPECT_TRUE(waitUntil([&] { return rootScreenshot().pixelColor(middle).lightness() < 100; }))
        << "and the screen shows it dark";

    // Alt+F4 closes the window; the gear brings it back on the same page with its history.
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(waitUntil([] { return settingsWindow() == nullptr; })) << "Alt+F4 closes it";
    ASSERT_NO_FATAL_FAILURE(openSettingsWithTheGear(app));
    EXPECT_EQ(&shownSettings(), &root) << "the same window";
    EXPECT_TRUE(settingsShow("Appearance"));
    EXPECT_EQ(highlightedCategory(), "Appearance");
    EXPECT_TRUE(root.backButton()->isEnabled());
    appClickOn(*root.backButton());
    EXPECT_TRUE(waitUntil([] { return settingsShow("Plugins"); })) << "the history came back with it";
}

TEST_F(OrvaneAppTest, AShortcutRecordedInSettingsOpensThePanelAndCtrlQMeanwhileQuitsNothing)
{
    OrvaneAppHarness app(withKey());
    app.runtime().showSettings();
    ASSERT_TRUE(waitUntil([] { return settingsWindow() != nullptr && settingsWindow()->isActiveWindow(); }));
    chooseSettingsCategory(SettingsCategory::shortcuts);
    ASSERT_TRUE(waitUntil([] { return shownSettingsPage<ShortcutsSettingsPage>() != nullptr; }));
    SettingsHotkeyRecorder& row = *shownSettingsPage<ShortcutsSettingsPage>()->hotkeyRecorder();
    EXPECT_EQ(row.button()->text(), "Ctrl+Alt+Space");

    appClickOn(*row.button());
    ASSERT_TRUE(waitUntil([&] { return row.button()->text() == "Recording…"; }));
    // The other tests serve events without running the application's main loop, and there a quit
    // would go unnoticed. Here the loop really runs while Ctrl+Q is pressed.
    EXPECT_TRUE(applicationKeepsRunningThrough([] {
        xdotool({"key", "--clearmodifiers", "ctrl+q"});
    })) << "Ctrl+Q while recording quits nothing";
    EXPECT_TRUE(row.messageLabel()->isVisible());
    EXPECT_EQ(row.messageLabel()->text()->text(), "Ctrl+Q is reserved for Quit. Choose another shortcut.");
    EXPECT_NE(settingsWindow(), nullptr);

    // No second click on the button: the refused shortcut left the recorder running, and the next
    // combination is taken directly.
    xdotool({"key", "--clearmodifiers", "ctrl+shift+o"});
    ASSERT_TRUE(waitUntil([&] { return row.button()->text() == "Ctrl+Shift+O"; }));
    EXPECT_EQ(app.appState().hotkey().display(), "Ctrl+Shift+O");
    EXPECT_FALSE(row.messageLabel()->isVisible());

    // The new shortcut is the one the desktop hands the application.
    ASSERT_EQ(app.tarrowState(), TarrowState::compact);
    // The same combination now arrives as a global shortcut. With the recording over, it is no
    // longer caught by the settings window.
    xdotool({"key", "--clearmodifiers", "ctrl+shift+o"});
    EXPECT_TRUE(app.waitForState(TarrowState::expanded, 5000)) << "the recorded shortcut opens the panel";
}

TEST_F(OrvaneAppTest, CheckNowInAboutShowsCheckingThenTheNewerVersionOfTheFeed)
{
    const SignedUpdateFeed feed;
    OrvaneAppHarness::Options options = withKey();
    options.updateFeedURL = QUrl("http://127.0.0.1/feed.xml");
    options.updatePublicKey = feed.publicKeyBase64;
    // Atomic, so the count stays right wherever the server calls its handler. It is declared
    // before the application because the handler refers to it.
    std::atomic<int> feedRequests = 0;
    options.beforeLaunch = [&feed, &feedRequests](OrvaneAppHarness& app) {
        app.aiServer().setHandler([&feed, &feedRequests](const LoopbackRecordedRequest& request) {
            if (request.target != "/feed.xml") {
                return LoopbackResponse::json(404, "{}");
            }
            // The check asked for in the window is slow enough to be seen.
            LoopbackResponse response{.headers = {{"Content-Type", "application/rss+xml"}}};
            // The first request, made by the check at launch, is answered at once. From the second
            // on the reply waits 800 ms, which gives "Checking…" time to be seen.
            if (++feedRequests > 1) {
                response.pause(std::chrono::milliseconds(800));
            }
            return response.send(feed.xml);
        });
    };
    OrvaneAppHarness app(options);
    ASSERT_TRUE(waitUntil([&] {
        return app.runtime().updates().presentationState() == AppUpdatePresentationState::shelf;
    })) << "the check at launch found it";

    ASSERT_NO_FATAL_FAILURE(openSettingsWithTheGear(app));
    chooseSettingsCategory(SettingsCategory::about);
    ASSERT_TRUE(waitUntil([] { return shownSettingsPage<AboutSettingsPage>() != nullptr; }));
    AboutSettingsPage& about = *shownSettingsPage<AboutSettingsPage>();
    appClickOn(*about.checkButton());
    ASSERT_TRUE(waitUntil([&] { return about.checkButton()->text() == "Checking…"; }));
    EXPECT_FALSE(about.checkButton()->isEnabled());
    // The status may already be there from the check at launch, so the enabled button is required
    // too: it shows that the new check has ended.
    ASSERT_TRUE(waitUntil([&] { return about.updateStatus()->isVisible() && about.checkButton()->isEnabled(); }));
    EXPECT_EQ(about.updateStatus()->text()->text(), "Orvane 99.0 is available.");
    EXPECT_EQ(about.checkButton()->text(), "Check Now");
    // One at launch and one for the click. A higher number would mean that the button or the page
    // checks more than once.
    EXPECT_EQ(feedRequests, 2);
}

TEST_F(OrvaneAppTest, ScreenshotsOfEverySettingsPageLightAndDark)
{
    OrvaneAppHarness app(withKey());
    app.runtime().showSettings();
    ASSERT_TRUE(waitUntil([] { return settingsWindow() != nullptr && settingsWindow()->isActiveWindow(); }));
    SettingsRootView& root = shownSettings();
    for (const auto appearance : {OrvaneInterfaceAppearance::light, OrvaneInterfaceAppearance::dark}) {
        app.runtime().preferences().interfaceAppearance.set(appearance);
        const QString mode = appearance == OrvaneInterfaceAppearance::dark ? "dark" : "light";
        // Takes the categories from the enumeration, so a new page gets its pictures without a
        // change here.
        for (const SettingsCategory category : allCases<SettingsCategory>()) {
            root.navigate(category);
            const QString title = toQString(SettingsCategoryText::title(category)).toLower();
            appSaveScreenshot("app-settings-" + title + "-" + mode, 500);
        }
        root.open(SettingsRoute::plugin(OrvanePluginID::notion));
        ASSERT_TRUE(waitUntil([] { return settingsShow("Notion"); }));
        appSaveScreenshot("app-settings-plugin-notion-" + mode, 500);

        root.searchField()->setFocus();
        // A text that no setting contains, so the list is empty and its notice shows. The field is
        // cleared afterwards, or the filter would still hold in the next round.
        xdotool({"type", "--delay", "20", "zzz"});
        ASSERT_TRUE(waitUntil([&] { return root.noResults()->isVisible(); }));
        appSaveScreenshot("app-settings-no-results-" + mode, 500);
        root.searchField()->clear();

        root.navigate(SettingsCategory::shortcuts);
        ASSERT_TRUE(waitUntil([] { return shownSettingsPage<ShortcutsSettingsPage>() != nullptr; }));
        SettingsHotkeyRecorder& recorder = *shownSettingsPage<ShortcutsSettingsPage>()->hotkeyRecorder();
        appClickOn(*recorder.button());
        ASSERT_TRUE(waitUntil([&] { return recorder.recorder().isRecording(); }));
        xdotool({"key", "--clearmodifiers", "ctrl+q"});
        ASSERT_TRUE(waitUntil([&] { return recorder.messageLabel()->isVisible(); }));
        appSaveScreenshot("app-settings-shortcut-recording-" + mode, 500);
        // A second click on the button ends the recording. The next round navigates and types
        // again, and a recorder left running would catch its keys.
        appClickOn(*recorder.button());
        ASSERT_TRUE(waitUntil([&] { return !recorder.recorder().isRecording(); }));
    }
}

// The visible unlock prompt of the session's keyring (GNOME's prompter on the X server), or an
// empty text while none shows.
QString unlockPromptWindow()
{
    // xdotool prints one window ID per line, so the text can name several windows. A failed search
    // prints nothing and reads as no prompt.
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--class", "gcr-prompter"});
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).trimmed();
}

// Whether the unlock prompt has the keyboard focus, which it takes once it has mapped.
bool unlockPromptHasTheKeyboard()
{
    // The focused window is looked for among the prompt's windows line by line. An empty answer
    // from the tool is ruled out first, since it would match the empty list of a prompt that is
    // not there.
    QProcess focus;
    focus.start("xdotool", {"getwindowfocus"});
    focus.waitForFinished(5000);
    const QString focused = QString::fromUtf8(focus.readAllStandardOutput()).trimmed();
    return !focused.isEmpty() && unlockPromptWindow().split('\n').contains(focused);
}

// Waits for the keyring's unlock prompt and presses Escape on it, as a person dismissing it does.
bool dismissUnlockPromptWithEscape()
{
    // Three stages, each with its own wait: the prompt shows, it has the keyboard, it is gone.
    // Escape sent before the second would reach another window and leave the prompt standing.
    if (!waitUntil([] { return !unlockPromptWindow().isEmpty(); })) {
        return false;
    }
    if (!waitUntil(unlockPromptHasTheKeyboard)) {
        return false;
    }
    xdotool({"key", "Escape"});
    return waitUntil([] { return unlockPromptWindow().isEmpty(); });
}

// Run with the session's Secret Service, whose collection it locks for good.
TEST_F(OrvaneAppTest, WithTheKeyringLockedAndItsUnlockDismissedACopySaysSoAndSendsNoOneToSetUp)
{
    if (qEnvironmentVariable("ORVANE_APP_LOCKS_KEYRING") != "1") {
        GTEST_SKIP() << "needs a Secret Service of its own to lock";
    }
    OrvaneAppHarness::Options options = withKey();
    // Locks the collection before the application starts, so its very first read meets a locked
    // keyring. An ASSERT in this callback leaves the callback alone; the missing prompt would then
    // fail the test below.
    options.beforeLaunch = [](OrvaneAppHarness&) {
        // Plain method calls: an interface object would introspect the service for nothing.
        const auto call = [](const QString& method, const QVariant& argument) {
            QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                                  "org.freedesktop.Secret.Service", method);
            message << argument;
            return QDBusConnection::sessionBus().call(message);
        };
        // The service names its collections by path, and the alias "default" leads to the one
        // where keys are stored. That path is what gets locked.
        const QDBusReply<QDBusObjectPath> collection = call("ReadAlias", QStringLiteral("default"));
        ASSERT_TRUE(collection.isValid()) << collection.error().message().toStdString();
        const QDBusMessage locked = call("Lock", QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
        ASSERT_NE(locked.type(), QDBusMessage::ErrorMessage) << locked.errorMessage().toStdString();
    };
    OrvaneAppHarness app(options);
    // The start asks once to unlock, for every key it reads.
    ASSERT_TRUE(dismissUnlockPromptWithEscape()) << "the start asked to unlock the keyring";
    ASSERT_TRUE(waitUntil([&] { return app.runtime().aiConfiguration().hasReadStoredCredentials(); }));
    // The locked connection is known by name, which sets it apart from one with no key. The rest
    // of the test depends on that difference: a banner in place of the setup window.
    EXPECT_EQ(app.runtime().aiConfiguration().lockedConnections(),
              std::set<AIConnectionOption>{AIConnectionOption::openRouter});
    // Half a second in which a second prompt could appear, had every key asked for itself.
    runEventLoopFor(500);
    EXPECT_TRUE(unlockPromptWindow().isEmpty()) << "one prompt, not one per key";

    copyTwiceWithControl(
        {QString::fromStdString("UTF8_STRING=" + writeFile("copied.txt", "A sentence to summarize."))});
    ASSERT_TRUE(dismissUnlockPromptWithEscape()) << "the copy asked again";
    const std::optional<std::string> locked("The keyring is locked. Unlock it to use your saved key.");
    ASSERT_TRUE(waitUntil([&] { return app.appState().errorMessage() == locked; }));
    // The message must last. A later step of the same copy could replace it, and the first match
    // alone would not show that.
    runEventLoopFor(500);
    EXPECT_EQ(app.appState().errorMessage(), locked);
    appSaveScreenshot("app-locked-keyring-banner", 200);
    EXPECT_EQ(visibleWindow<OnboardingWindow>(), nullptr) << "the saved key is not lost";
    EXPECT_TRUE(app.aiServer().requests().empty());

    // Settings → AI: the connection is there, locked.
    app.runtime().showSettings();
    ASSERT_TRUE(waitUntil([] {
        auto* window = visibleWindow<OrvaneSettingsWindow>();
        return window != nullptr && isViewable(*window);
    }));
    appPause(500);
    chooseSettingsCategory(SettingsCategory::ai);
    ASSERT_TRUE(waitUntil([] { return shownSettingsPage<AISettingsPage>() != nullptr; }));
    const SettingsProviderRow& openRouter = *shownSettingsPage<AISettingsPage>()->row(AIConnectionOption::openRouter);
    EXPECT_TRUE(waitUntil([&] { return openRouter.setup()->text() == "Locked in the keyring"; }))
        << openRouter.setup()->text().toStdString();
    appSaveScreenshot("app-locked-keyring-settings");
}

// What a screen reader can reach of a window, read through Qt's accessibility interfaces as
// the desktop's bridge reads them: each shown object's faults (taking focus without a name, an
// unknown role, rich text in its description, a picture or progress bar that says nothing).
QStringList faultsHeard(QAccessibleInterface* object, const QString& path = {})
{
    QStringList faults;
    // Qt may return null for a child that has no interface, and the recursion passes such a child
    // straight on.
    if (object == nullptr) {
        return faults;
    }
    // Some accessible objects, such as the items of a list, have no QObject behind them. They get
    // an empty class name, and the path still shows where they are.
    const QString className = object->object() ? QString(object->object()->metaObject()->className()) : QString();
    const QString here = path + "/" + className;
    const QString name = object->text(QAccessible::Name);
    const QAccessible::Role role = object->role();
    // Hidden now, shown later (a list that fills, a page of another state): never a nameless stop.
    // A combo box's own list is heard through its combo box.
    if (object->state().focusable && name.isEmpty() && className != "QComboBoxListView") {
        faults << here + " takes focus without a name";
    }
    // What is hidden is judged by one rule alone, that it must have a name if it can take the
    // focus. The other faults of the hidden children are computed by the recursion and dropped
    // here, recognised by the ending of their text; keep that ending equal to the one written
    // above.
    if (object->state().invisible) {
        for (int index = 0; index < object->childCount(); ++index) {
            for (const QString& fault : faultsHeard(object->child(index), here)) {
                if (fault.endsWith(" takes focus without a name")) {
                    faults << fault;
                }
            }
        }
        return faults;
    }
    if (role == QAccessible::NoRole || role == QAccessible::Grip || (role == QAccessible::Border && name.isEmpty())) {
        faults << here + " has no role a screen reader knows, or is a nameless frame";
    }
    if (Qt::mightBeRichText(object->text(QAccessible::Description))) {
        faults << here + " describes itself in rich text: " + object->text(QAccessible::Description);
    }
    // A name is the only thing that can be read of a picture. For a progress bar it is half of it,
    // and the next check asks for the value.
    if ((role == QAccessible::Graphic || role == QAccessible::ProgressBar) && name.isEmpty()) {
        faults << here + " shows a picture or progress without a name";
    }
    if (role == QAccessible::ProgressBar && object->valueInterface() == nullptr) {
        faults << here + " shows progress without a value";
    }
    // The path is empty for the outermost call alone, so the window itself may have this role and
    // anything inside it may not.
    if (role == QAccessible::Window && !path.isEmpty()) {
        faults << here + " is a window inside a window";
    }
    for (int index = 0; index < object->childCount(); ++index) {
        faults << faultsHeard(object->child(index), here);
    }
    return faults;
}

// A missing window is a fault of its own. An empty list would otherwise pass for a window that
// never came.
QStringList faultsHeardIn(QWidget* window)
{
    return window != nullptr ? faultsHeard(QAccessible::queryAccessibleInterface(window)) : QStringList{"no window"};
}

// The names a screen reader reads of a page, in its reading order, with each object's role.
void readingOrder(QAccessibleInterface* object, std::vector<std::pair<QString, QAccessible::Role>>& read)
{
    // Depth first, parent before children, in the order of the children. A hidden object ends its
    // branch, since a screen reader does not read below it.
    if (object == nullptr || object->state().invisible) {
        return;
    }
    read.emplace_back(object->text(QAccessible::Name), object->role());
    for (int index = 0; index < object->childCount(); ++index) {
        readingOrder(object->child(index), read);
    }
}

// Whether the page reads its heading before its first button.
bool readsHeadingBeforeButtons(QWidget* page, const QString& heading)
{
    std::vector<std::pair<QString, QAccessible::Role>> read;
    readingOrder(QAccessible::queryAccessibleInterface(page), read);
    // Whichever comes first in the reading order decides. A page with neither gives false, so a
    // heading whose text has changed fails as well.
    for (const auto& [name, role] : read) {
        if (name == heading) {
            return true;
        }
        if (role == QAccessible::Button) {
            return false;
        }
    }
    return false;
}

// Null when Qt has no interface for the widget; callers dereference the result, so the widget has
// to be a live one.
QAccessibleInterface* heard(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The value a screen reader reads as the control's text.
QString heardText(QWidget* widget)
{
    // A control without a text interface reads as empty, and so does one whose text is empty.
    QAccessibleTextInterface* text = heard(widget)->textInterface();
    return text != nullptr ? text->text(0, text->characterCount()) : QString();
}

TEST_F(OrvaneAppTest, AScreenReaderHearsEveryWindowNamedWithItsValuesAndNothingHiddenOrUnnamedTakesFocus)
{
    {
        OrvaneAppHarness app(withKey());
        app.runtime().showSettings();
        ASSERT_TRUE(waitUntil([] { return settingsWindow() != nullptr && settingsWindow()->isVisible(); }));
        QWidget& window = *settingsWindow();
        EXPECT_EQ(heard(&window)->role(), QAccessible::Window) << "a frame, as the setup window is";
        EXPECT_EQ(heard(&window)->text(QAccessible::Name), "Orvane Settings");
        SettingsRootView& root = shownSettings();
        for (const SettingsCategory category : allCases<SettingsCategory>()) {
            root.navigate(category);
            // The check for nothing moving lets the change of page finish. Objects of the page
            // going out would otherwise be judged with those of the page coming in.
            ASSERT_TRUE(waitUntil(
                [&] { return settingsShow(toQString(SettingsCategoryText::title(category))) && nothingMoves(app); }));
            const QStringList faults = faultsHeardIn(&window);
            EXPECT_TRUE(faults.isEmpty()) << toQString(SettingsCategoryText::title(category)).toStdString() << ":\n"
                                          << faults.join("\n").toStdString();
        }

        root.navigate(SettingsCategory::general);
        ASSERT_TRUE(waitUntil([] { return shownSettingsPage<GeneralSettingsPage>() != nullptr; }));
        QSlider* delay = shownSettingsPage<GeneralSettingsPage>()->autoCloseDelay()->slider();
        // The timeout of one second comes from withKey, so both texts read "1 s". A change to that
        // option changes these values.
        EXPECT_EQ(heard(delay)->text(QAccessible::Value), "1 s") << "the value as the row shows it";
        EXPECT_EQ(heardText(delay), "1 s");
        ASSERT_NE(heard(delay)->valueInterface(), nullptr);
        EXPECT_EQ(heard(delay)->valueInterface()->currentValue().toDouble(), 1) << "seconds, not the slider's step";

        root.navigate(SettingsCategory::shortcuts);
        ASSERT_TRUE(waitUntil([] { return shownSettingsPage<ShortcutsSettingsPage>() != nullptr; }));
        SettingsHotkeyRecorder& recorder = *shownSettingsPage<ShortcutsSettingsPage>()->hotkeyRecorder();
        const QString keys = toQString(app.appState().hotkey().display());
        EXPECT_FALSE(keys.isEmpty());
        EXPECT_EQ(heardText(recorder.button()), keys) << "the shortcut button gives the combination";

        root.navigate(SettingsCategory::ai);
        ASSERT_TRUE(waitUntil([] { return shownSettingsPage<AISettingsPage>() != nullptr; }));
        // One configured connection and one that is not give the two forms of the row: the text,
        // and the selected state that marks the one in use.
        SettingsProviderRow& inUse = *shownSettingsPage<AISettingsPage>()->row(AIConnectionOption::openRouter);
        EXPECT_EQ(heard(&inUse)->text(QAccessible::Name), "OpenRouter");
        EXPECT_EQ(heardText(&inUse), "Configured, In use");
        EXPECT_TRUE(heard(&inUse)->state().selected);
        EXPECT_FALSE(heard(&inUse)->state().checkable) << "a link to its page, not a check box";
        SettingsProviderRow& other = *shownSettingsPage<AISettingsPage>()->row(AIConnectionOption::claude);
        EXPECT_EQ(heardText(&other), "Not configured");
        EXPECT_FALSE(heard(&other)->state().selected);

        // The panel, expanded: its buttons' descriptions are plain words.
        app.coordinator().toggleTarrowAsShortcut();
        // The panel is judged after it has come to rest, since its expanded content is not
        // complete while it opens.
        ASSERT_TRUE(app.waitForState(TarrowState::expanded));
        ASSERT_TRUE(waitUntil([&] { return visibleView<TarrowTopBar>() != nullptr && panelAtRest(app); }));
        EXPECT_EQ(heard(visibleView<TarrowTopBar>()->gear())->text(QAccessible::Description), "Settings");
        QWidget* panel = visibleView<TarrowTopBar>()->window();
        const QStringList faults = faultsHeardIn(panel);
        EXPECT_TRUE(faults.isEmpty()) << "the panel:\n" << faults.join("\n").toStdString();
    }

    OrvaneAppHarness firstRun({.completedOnboarding = false});
    ASSERT_TRUE(waitUntil([] { return visibleWindow<OnboardingWindow>() != nullptr; }));
    OnboardingWindow& window = *visibleWindow<OnboardingWindow>();
    auto* flow = dynamic_cast<OnboardingView*>(window.content());
    ASSERT_NE(flow, nullptr);
    // The AI step does not let the setup move on without a key, so a draft is set before the walk
    // begins.
    firstRun.runtime().aiConfiguration().setTokenDraft(AIProvider::openRouter, "sk-or-heard");
    // Lets the last step show its launch-at-login box, so that control is heard too.
    flow->flow().setTrialCompleted(true);
    // The welcome heading has a line break in it, and the comparison is exact, so the break has to
    // stand here as well. at() below throws for a step missing from this map.
    const std::map<OnboardingStep, QString> headings{
        {OnboardingStep::welcome, "Summarize and translate\nwithout leaving your flow."},
        {OnboardingStep::hotkey, "Open Orvane from anywhere"},
        {OnboardingStep::ai, "Connect your AI"},
        {OnboardingStep::action, "Choose your default action"},
        {OnboardingStep::tryIt, "See it in action"},
    };
    // The loop has no condition of its own because the last step must be judged before it ends. It
    // stops there, or after the sixth round when a step will not move on.
    for (int move = 0;; ++move) {
        const OnboardingStep step = flow->flow().step();
        // The step has slid in (the backdrop drifts on).
        ASSERT_TRUE(waitUntil([&] { return !flow->transition()->isRunning(); }));
        const QStringList faults = faultsHeardIn(&window);
        EXPECT_TRUE(faults.isEmpty()) << "setup step " << static_cast<int>(step) << ":\n"
                                      << faults.join("\n").toStdString();
        EXPECT_TRUE(readsHeadingBeforeButtons(flow->stepView(), headings.at(step)))
            << "setup step " << static_cast<int>(step) << " reads its heading first";
        if (step == OnboardingStep::tryIt || move == 5) {
            break;
        }
        flow->flow().moveForward();
        waitUntil([&] { return flow->flow().step() != step; });
    }
    // Tells the two ways out of the loop apart: a walk that stuck on an earlier step fails here.
    EXPECT_EQ(flow->flow().step(), OnboardingStep::tryIt);
}

} // namespace
