#include "TarrowKit/System/TarrowHotkeyRecorder.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/System/TarrowHotkey.h"
#include "TarrowKit/System/TarrowHotkeyValidation.h"

namespace {

TarrowHotkeyRecorder* active = nullptr;

} // namespace

TarrowHotkeyRecorder::TarrowHotkeyRecorder(AppState& appState, TarrowKeyDownMonitoring& monitoring)
    : appState_(&appState), appStateWatcher_(appState.lifetimeWatcher()), monitoring_(monitoring),
      self_(std::make_shared<TarrowHotkeyRecorder*>(this))
{
}

AppState* TarrowHotkeyRecorder::appState() const
{
    return appStateWatcher_.isAlive() ? appState_ : nullptr;
}

TarrowHotkeyRecorder::~TarrowHotkeyRecorder()
{
    *self_ = nullptr;
    if (active == this) {
        active = nullptr;
    }
    recordingLease_.reset();
}

TarrowHotkeyRecorder* TarrowHotkeyRecorder::activeRecorder()
{
    return active;
}

void TarrowHotkeyRecorder::toggle()
{
    if (isRecording()) {
        stop();
    } else {
        start();
    }
}

void TarrowHotkeyRecorder::start()
{
    AppState* appState = this->appState();
    if (isRecording() || !appState) {
        return;
    }
    // The desktop keeps the keys: a key pressed here could not change them. Its own dialog
    // changes them, when it has one.
    if (appState->desktopBindsHotkeys()) {
        if (appState->hotkeyBinding().desktopCanConfigure && appState->desktopShortcutSettingsHandler) {
            feedbackMessage = std::nullopt;
            const auto show = appState->desktopShortcutSettingsHandler;
            show();
        } else {
            feedbackMessage = std::string(keptByDesktopMessage);
        }
        return;
    }
    if (active) {
        active->stop();
    }
    active = this;
    feedbackMessage = std::nullopt;
    isRecording = true;
    appState->isRecordingHotkey = true;
    const std::optional<TarrowKeyDownMonitoring::Token> monitor =
        monitoring_.addKeyDownMonitor([self = std::weak_ptr(self_)](const std::optional<TarrowKeyDown>& keyDown) {
            const std::shared_ptr<TarrowHotkeyRecorder*> recorder = self.lock();
            return recorder && *recorder && (*recorder)->handle(keyDown);
        });
    if (!monitor) {
        isRecording = false;
        active = nullptr;
        appState->isRecordingHotkey = false;
        feedbackMessage = std::string(monitorUnavailableMessage);
        return;
    }
    recordingLease_ = std::make_unique<TarrowHotkeyRecordingLease>(monitoring_, *monitor, *appState);
}

void TarrowHotkeyRecorder::stop()
{
    const bool wasActive = active == this;
    if (recordingLease_) {
        recordingLease_->invalidate();
        recordingLease_.reset();
    }
    feedbackMessage = std::nullopt;
    if (isRecording()) {
        isRecording = false;
        if (wasActive) {
            active = nullptr;
        }
    }
}

bool TarrowHotkeyRecorder::handle(const std::optional<TarrowKeyDown>& keyDown)
{
    if (!isRecording()) {
        return false;
    }
    if (keyDown && keyDown->keyCode == escapeKeyCode) {
        stop();
        return true;
    }
    const std::optional<TarrowHotkey> hotkey = keyDown ? TarrowHotkey::fromKeyDown(*keyDown) : std::nullopt;
    if (!hotkey) {
        feedbackMessage = std::string(unusableKeyMessage);
        return true;
    }
    if (std::optional<std::string> rejection = TarrowHotkeyValidation::rejectionMessage(*hotkey)) {
        feedbackMessage = std::move(rejection);
        return true;
    }
    AppState* appState = this->appState();
    if (!appState || !appState->hotkeyRebindHandler) {
        feedbackMessage = std::string(serviceUnavailableMessage);
        return true;
    }
    const HotkeyRebindResult result = appState->hotkeyRebindHandler(*hotkey);
    if (const auto* rejected = std::get_if<HotkeyRebindResult::Rejected>(&result.value)) {
        feedbackMessage = rejected->message;
        return true;
    }
    feedbackMessage = std::nullopt;
    stop();
    return true;
}
