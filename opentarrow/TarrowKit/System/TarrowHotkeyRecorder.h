#pragma once

#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "TarrowKit/System/TarrowHotkeyRecordingLease.h"
#include "TarrowKit/System/TarrowKeyDownMonitoring.h"

#include <memory>
#include <optional>
#include <string>

class AppState;

// Records a new global shortcut from the next usable key press: it turns the press into a
// shortcut, rejects reserved ones, and hands the rest to the state's rebind handler, which
// registers and stores it. Escape ends the recording. Every failure is a message and recording
// goes on, except when no key monitor can be added. One recorder records at a time: starting
// one stops the other. The state is held weakly: once it is gone, recording does not start and
// a key press only says the shortcut service is unavailable. While the desktop binds the
// shortcut itself (the desktop portal), nothing is recorded: starting asks the desktop to show
// its own dialog, or says where the keys are changed when it has none. Main thread only; the
// monitoring outlives the recorder.
class TarrowHotkeyRecorder {
public:
    static constexpr const char* monitorUnavailableMessage = "Shortcut recording is unavailable. Try again.";
    static constexpr const char* unusableKeyMessage = "Use Ctrl, Alt, or Super with a supported key.";
    static constexpr const char* serviceUnavailableMessage = "The shortcut service is unavailable. Try again.";
    static constexpr const char* keptByDesktopMessage = "Change this shortcut in your desktop’s keyboard settings.";
    static constexpr std::uint16_t escapeKeyCode = 53;

    explicit TarrowHotkeyRecorder(AppState& appState,
                                  TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());
    TarrowHotkeyRecorder(const TarrowHotkeyRecorder&) = delete;
    TarrowHotkeyRecorder& operator=(const TarrowHotkeyRecorder&) = delete;
    // Ends a recording in progress.
    ~TarrowHotkeyRecorder();

    Published<bool> isRecording{false};
    Published<std::optional<std::string>> feedbackMessage;

    void toggle();
    void start();
    void stop();
    // One key press while recording; true when it is consumed (every press while recording).
    bool handle(const std::optional<TarrowKeyDown>& keyDown);

    // The recorder recording now, if any.
    static TarrowHotkeyRecorder* activeRecorder();

private:
    // The state while it exists, else null.
    AppState* appState() const;

    AppState* appState_;
    LifetimeGuard::Watcher appStateWatcher_;
    TarrowKeyDownMonitoring& monitoring_;
    std::unique_ptr<TarrowHotkeyRecordingLease> recordingLease_;
    // Tells the monitor's handler whether this recorder still exists.
    std::shared_ptr<TarrowHotkeyRecorder*> self_;
};
