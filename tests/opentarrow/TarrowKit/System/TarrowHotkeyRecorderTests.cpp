/*
 * Tests how a shortcut is recorded from key presses, from the fake monitor up to the Qt one. A
 * recorder adds a key-down monitor, marks the shared AppState as recording, and passes each usable
 * press to the state's rebind handler, whose answer ends the recording or leaves a message. Much
 * of the checking is about cleanup: the monitor, the state's flag and the single active recorder
 * have to be given up together, whichever way a recording ends. The last test sends real Qt events
 * through QtKeyDownMonitor and watches which ones a widget still receives.
 */
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/System/QtKeyDownMonitor.h"
#include "TarrowKit/System/TarrowHotkeyRecorder.h"
#include "TarrowKit/System/TarrowKeyboardMapping.h"
#include "fake/InMemoryUserDefaults.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

// Monitors a test drives by hand; can refuse to add one.
class FakeKeyDownMonitoring final : public TarrowKeyDownMonitoring {
public:
    bool refuses = false;
    // Counts monitors that were really present, so ending the same recording twice still shows as
    // 1.
    int removals = 0;
    std::map<Token, Handler> handlers;

    std::optional<Token> addKeyDownMonitor(Handler handler) override
    {
        if (refuses) {
            return std::nullopt;
        }
        // The counter is raised before use: the first token is 1, and a removed token does not
        // come back for a later monitor.
        handlers.emplace(++last, std::move(handler));
        return last;
    }
    // erase returns 0 for an unknown token, which leaves the count as it was.
    void removeMonitor(Token token) override { removals += static_cast<int>(handlers.erase(token)); }

    // Hands a press to every monitor; true when one consumed it.
    bool press(std::optional<TarrowKeyDown> keyDown)
    {
        // A handler may remove its own monitor during the call, as an accepted shortcut does.
        // Walking a copy keeps the iteration valid and the running handler alive.
        auto copy = handlers;
        for (auto& [token, handler] : copy) {
            if (handler(keyDown)) {
                return true;
            }
        }
        return false;
    }

private:
    Token last = 0;
};

// Here command stands for Ctrl and option for Alt. The control flag, which stands for Super, keeps
// its default.
TarrowKeyDown key(std::uint16_t code, std::string characters, bool option = false, bool command = false,
                  bool shift = false)
{
    TarrowKeyDown down;
    down.keyCode = code;
    down.characters = std::move(characters);
    down.option = option;
    down.command = command;
    down.shift = shift;
    return down;
}

class TarrowHotkeyRecorderTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The storage is put in place before the AppState is built, so the state starts out on
        // this test's in-memory defaults.
        TarrowPreferenceStorage::install(defaults);
        state = std::make_unique<AppState>();
        state->hotkeyRebindHandler = [this](const TarrowHotkey& hotkey) {
            offered.push_back(hotkey);
            // Read at the time of each press, so a test can change the answer in the middle of a
            // recording.
            return answer;
        };
    }

    // Declared before state and so destroyed after it; the storage has to outlast the state that
    // uses it.
    InMemoryUserDefaults defaults;
    std::unique_ptr<AppState> state;
    FakeKeyDownMonitoring monitoring;
    std::vector<TarrowHotkey> offered;
    HotkeyRebindResult answer = HotkeyRebindResult::accepted();
};

TEST_F(TarrowHotkeyRecorderTests, UnusablePressesLeaveAMessageAndRecordingGoesOnUntilAShortcutIsAccepted)
{
    TarrowHotkeyRecorder recorder(*state, monitoring);
    recorder.toggle();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(state->isRecordingHotkey());
    EXPECT_EQ(TarrowHotkeyRecorder::activeRecorder(), &recorder);

    // One row for each way a press can fail before it is offered: Shift as the only modifier, a
    // press with no usable key down (nullopt), and a combination the shell keeps for itself.
    const struct {
        std::optional<TarrowKeyDown> press;
        const char* message;
    } rejected[] = {
        {key(0, "a", false, false, true), "Use Ctrl, Alt, or Super with a supported key."},
        {std::nullopt, "Use Ctrl, Alt, or Super with a supported key."},
        {key(12, "q", false, true), "Ctrl+Q is reserved for Quit. Choose another shortcut."},
    };
    for (const auto& row : rejected) {
        // A refused press is still consumed, so it does not act on the window behind the recorder.
        EXPECT_TRUE(monitoring.press(row.press));
        EXPECT_EQ(recorder.feedbackMessage(), std::optional<std::string>(row.message));
        EXPECT_TRUE(recorder.isRecording());
    }
    EXPECT_TRUE(offered.empty());

    // Alt+J is well formed and does reach the rebind handler. The refusal comes from there, and
    // its text is shown as it stands.
    answer = HotkeyRebindResult::rejected("Alt+J is unavailable — another app may be using it.");
    EXPECT_TRUE(monitoring.press(key(38, "j", true)));
    EXPECT_EQ(recorder.feedbackMessage(),
              std::optional<std::string>("Alt+J is unavailable — another app may be using it."));
    EXPECT_TRUE(recorder.isRecording());

    answer = HotkeyRebindResult::accepted();
    EXPECT_TRUE(monitoring.press(key(40, "k", true)));
    // Alt+J and Alt+K were both offered; the three rejected rows never got that far.
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered.back().keyCode, 40u);
    EXPECT_EQ(offered.back().carbonModifiers, TarrowHotkey::optionMask);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.feedbackMessage().has_value());
    EXPECT_FALSE(state->isRecordingHotkey());
    EXPECT_EQ(monitoring.removals, 1);
    EXPECT_EQ(TarrowHotkeyRecorder::activeRecorder(), nullptr);
    // Idle again: presses pass.
    EXPECT_FALSE(monitoring.press(key(40, "k", true)));
}

TEST_F(TarrowHotkeyRecorderTests, EscapeByItsCodeAloneEndsWithoutOfferingAndClearsTheMessage)
{
    TarrowHotkeyRecorder recorder(*state, monitoring);
    recorder.start();
    // A bare A leaves a message first, so that the clearing by Escape can be seen.
    monitoring.press(key(0, "a"));
    ASSERT_TRUE(recorder.feedbackMessage().has_value());
    // Code 53 ends the recording even with Ctrl held. Escape has to be checked before the
    // modifiers, or this press would be judged as a shortcut.
    EXPECT_TRUE(monitoring.press(key(53, "\x1b", false, true)));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.feedbackMessage().has_value());
    EXPECT_TRUE(offered.empty());
}

TEST_F(TarrowHotkeyRecorderTests, StartingASecondRecorderStopsTheFirst)
{
    TarrowHotkeyRecorder first(*state, monitoring);
    TarrowHotkeyRecorder second(*state, monitoring);
    first.start();
    second.start();
    EXPECT_FALSE(first.isRecording());
    EXPECT_TRUE(second.isRecording());
    EXPECT_EQ(monitoring.handlers.size(), 1u);
    // Stopping the first recorder clears the shared flag, so that must happen before the second
    // sets it. In the other order the state would say nobody records while the second still does.
    EXPECT_TRUE(state->isRecordingHotkey());
    EXPECT_EQ(TarrowHotkeyRecorder::activeRecorder(), &second);
}

TEST_F(TarrowHotkeyRecorderTests, WithoutAMonitorOrARebindHandlerTheRecorderSaysSo)
{
    monitoring.refuses = true;
    TarrowHotkeyRecorder refused(*state, monitoring);
    refused.start();
    EXPECT_FALSE(refused.isRecording());
    // A failed start must leave nothing behind: the flag is off and no recorder is active, so
    // another can start.
    EXPECT_FALSE(state->isRecordingHotkey());
    EXPECT_EQ(refused.feedbackMessage(), std::optional<std::string>("Shortcut recording is unavailable. Try again."));
    EXPECT_EQ(TarrowHotkeyRecorder::activeRecorder(), nullptr);

    monitoring.refuses = false;
    state->hotkeyRebindHandler = nullptr;
    TarrowHotkeyRecorder recorder(*state, monitoring);
    recorder.start();
    // With no rebind handler the press cannot be applied, but the recorder keeps listening and
    // explains why.
    monitoring.press(key(40, "k", true));
    EXPECT_EQ(recorder.feedbackMessage(),
              std::optional<std::string>("The shortcut service is unavailable. Try again."));
    EXPECT_TRUE(recorder.isRecording());

    // Stopping an idle recorder only clears its message.
    refused.stop();
    EXPECT_FALSE(refused.feedbackMessage().has_value());
    // The flag belongs to the other recorder, which is still recording; stopping the idle one must
    // not clear it.
    EXPECT_TRUE(state->isRecordingHotkey());
}

// While the desktop binds the shortcut itself, nothing is recorded (a key pressed here could not
// change what the desktop assigned): starting asks the desktop for its own dialog, or, where it
// has none, says where the keys are changed.
TEST_F(TarrowHotkeyRecorderTests, WhileTheDesktopBindsTheShortcutStartingAsksTheDesktopInsteadOfRecording)
{
    int dialogs = 0;
    state->desktopShortcutSettingsHandler = [&dialogs] { ++dialogs; };
    state->hotkeyBinding = GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::desktop,
                                               .desktopCanConfigure = true,
                                               .triggers = {{"toggle", "Ctrl+Alt+Space"}}};
    TarrowHotkeyRecorder recorder(*state, monitoring);
    recorder.toggle();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(state->isRecordingHotkey());
    EXPECT_TRUE(monitoring.handlers.empty());
    EXPECT_FALSE(recorder.feedbackMessage().has_value());

    // Without desktopCanConfigure there is no dialog to ask for: the count stays at 1 and a
    // message takes its place.
    state->hotkeyBinding = GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::desktop};
    recorder.toggle();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.feedbackMessage(),
              std::optional<std::string>("Change this shortcut in your desktop’s keyboard settings."));

    // Grabbed again (the portal left): recording works as before.
    state->hotkeyBinding = GlobalHotkeyBinding{.kind = GlobalHotkeyBinding::Kind::grabbedForXWindows};
    recorder.toggle();
    EXPECT_TRUE(recorder.isRecording());
    // Starting a real recording clears the message left by the earlier attempt.
    EXPECT_FALSE(recorder.feedbackMessage().has_value());
    recorder.stop();
}

TEST_F(TarrowHotkeyRecorderTests, ARecorderThatGoesAwayEndsItsLease)
{
    {
        // The scope destroys the recorder in mid-recording with no call to stop, so its destructor
        // has to do the cleanup.
        TarrowHotkeyRecorder recorder(*state, monitoring);
        recorder.start();
    }
    EXPECT_EQ(monitoring.removals, 1);
    EXPECT_FALSE(state->isRecordingHotkey());
    EXPECT_EQ(TarrowHotkeyRecorder::activeRecorder(), nullptr);
}

// A window the application keeps past the shell (the settings window at quit) may still be
// recording when the shell state goes.
TEST_F(TarrowHotkeyRecorderTests, ARecordingThatOutlivesTheShellStateNeverTouchesIt)
{
    TarrowHotkeyRecorder recorder(*state, monitoring);
    recorder.start();
    // Destroys the state while the monitor is still active. From here on the recorder has to
    // notice that the state is gone before each use.
    state.reset();

    EXPECT_TRUE(monitoring.press(key(40, "k", true)));
    EXPECT_EQ(recorder.feedbackMessage(),
              std::optional<std::string>("The shortcut service is unavailable. Try again."));
    EXPECT_TRUE(offered.empty());
    // The monitor is not part of the state, so it still has to be removed.
    recorder.stop();
    EXPECT_EQ(monitoring.removals, 1);
    recorder.start();
    EXPECT_FALSE(recorder.isRecording()) << "nothing to record for";
    EXPECT_TRUE(monitoring.handlers.empty());
}

TEST_F(TarrowHotkeyRecorderTests, ALeaseEndsOnceAndOnTheMainThreadWhoeverEndsIt)
{
    // Set by hand in place of a recorder, so that the end of the lease has a flag to clear.
    state->isRecordingHotkey = true;
    auto token = monitoring.addKeyDownMonitor([](const auto&) { return true; });
    TarrowHotkeyRecordingLease lease(monitoring, *token, *state);
    std::thread other([&] { lease.invalidate(); });
    other.join();
    // The lease counts as ended at once, on any thread, while the removal itself waits for the
    // main thread's event loop. This early mark is what keeps a second invalidate from removing
    // again.
    EXPECT_TRUE(lease.isInvalidated());
    EXPECT_EQ(monitoring.removals, 0); // posted to the main thread
    QCoreApplication::processEvents();
    EXPECT_EQ(monitoring.removals, 1);
    EXPECT_FALSE(state->isRecordingHotkey());
    lease.invalidate();
    EXPECT_EQ(monitoring.removals, 1);
}

// The K key (X keycode 45) only.
class KeyKMapping final : public TarrowKeyboardMapping {
public:
    std::vector<std::uint32_t> groupBaseKeysyms(std::uint32_t scanCode) const override
    {
        // Other scan codes give an empty list, meaning a key with no known keysym.
        return scanCode == 45 ? std::vector<std::uint32_t>{'k'} : std::vector<std::uint32_t>{};
    }
    std::string text(std::uint32_t keysym) const override { return keysym == 'k' ? "k" : ""; }
};

TEST(QtKeyDownMonitorTests, ModifierPressesAreNoKeyDownsAndAConsumedPressReachesNoWidget)
{
    KeyKMapping mapping;
    TarrowKeyboardMapping::install(mapping);
    QtKeyDownMonitor monitor;
    int seen = 0;
    std::optional<TarrowKeyDown> last;
    const auto token = monitor.addKeyDownMonitor([&](const std::optional<TarrowKeyDown>& keyDown) {
        ++seen;
        last = keyDown;
        return true;
    });
    ASSERT_TRUE(token.has_value());

    // Counts the presses that get past the monitor to a widget.
    class Receiver final : public QWidget {
    public:
        int presses = 0;

    protected:
        void keyPressEvent(QKeyEvent*) override { ++presses; }
    } receiver;
    // Alt alone is not a key down, so the handler is not asked and the widget gets the event.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(&receiver, &alt);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(receiver.presses, 1);

    // Qt sends ShortcutOverride ahead of the key press; accepting it stops Qt from triggering a
    // matching shortcut, so the press arrives as an ordinary one. It is ignored first because the
    // test must see the monitor accept it. The handler is not called here, or each press would
    // count twice.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_K, Qt::AltModifier);
    shortcut.ignore();
    QCoreApplication::sendEvent(&receiver, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted());
    EXPECT_EQ(seen, 0);

    // Carries the native values: scan code 45 and keysym 'k'. The expected key code 40 differs
    // from both.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::AltModifier, 45, 'k', 0);
    QCoreApplication::sendEvent(&receiver, &press);
    EXPECT_EQ(seen, 1);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->keyCode, 40);
    EXPECT_TRUE(last->option);
    // Still 1, from Alt: the handler returned true, so the K press was swallowed.
    EXPECT_EQ(receiver.presses, 1);

    monitor.removeMonitor(*token);
    // The same event with the monitor gone now reaches the widget, and the handler stays silent.
    QCoreApplication::sendEvent(&receiver, &press);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(receiver.presses, 2);
}

} // namespace
