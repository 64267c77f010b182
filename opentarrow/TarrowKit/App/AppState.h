#pragma once

#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Subscription.h"
#include "TarrowKit/App/HotkeyRebindResult.h"
#include "TarrowKit/App/HotkeyRegistrationFailure.h"
#include "TarrowKit/App/TarrowPreferenceDefaults.h"
#include "TarrowKit/App/TarrowStatus.h"
#include "TarrowKit/App/TarrowViewMode.h"
#include "TarrowKit/System/GlobalHotkeyBinding.h"
#include "TarrowKit/TarrowPublisher.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

// The panel shell's state, one per process, main thread only.
//
// Three preferences survive restarts: appearance, global shortcut and display. Each is one JSON
// document in TarrowPreferenceStorage, read once here, written again on every real change by its
// replace operation, and removed by the reset. The rest is transient and assigned directly.
// Every published field notifies its observers before it holds the new value, and the
// will-change stream is told before any of them.
class AppState {
public:
    explicit AppState(TarrowPreferenceDefaults preferenceDefaults = TarrowPreferenceDefaults::default_());
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    const TarrowPreferenceDefaults& preferenceDefaults() const { return preferenceDefaults_; }

    Published<TarrowViewMode> viewMode{TarrowViewMode::home};

    const TarrowAppearancePreferences& appearancePreferences() const { return appearancePreferences_.value(); }
    TarrowPublisher<TarrowAppearancePreferences> appearancePreferencesPublisher()
    {
        return TarrowPublisher<TarrowAppearancePreferences>::of(appearancePreferences_);
    }
    const TarrowHotkey& hotkey() const { return hotkey_.value(); }
    TarrowPublisher<TarrowHotkey> hotkeyPublisher() { return TarrowPublisher<TarrowHotkey>::of(hotkey_); }
    const TarrowDisplayPreference& displayPreference() const { return displayPreference_.value(); }
    TarrowPublisher<TarrowDisplayPreference> displayPreferencePublisher()
    {
        return TarrowPublisher<TarrowDisplayPreference>::of(displayPreference_);
    }

    // True exactly while the panel is expanded; written by the coordinator.
    Published<bool> isTarrowVisible{false};
    Published<std::optional<TarrowStatus>> status;
    // By shortcut name: "toggle", "cycle", or "module." and a module id.
    Published<std::map<std::string, HotkeyRegistrationFailure>> hotkeyRegistrationFailures;
    Published<bool> isRecordingHotkey{false};
    // Not published; installed by the coordinator, called by the shortcut recorder.
    std::function<HotkeyRebindResult(const TarrowHotkey&)> hotkeyRebindHandler;
    // How the shortcuts reach the person: grabbed by the shell, or bound by the desktop with
    // the keys it assigned; written by the coordinator.
    Published<GlobalHotkeyBinding> hotkeyBinding;
    // Not published; installed by the coordinator: asks the desktop to show its dialog for the
    // shortcuts it binds.
    std::function<void()> desktopShortcutSettingsHandler;
    Published<bool> isDragInFlight{false};
    Published<std::optional<std::string>> moduleBreadcrumb;

    // Tells whoever holds the state weakly (a shortcut recording, say) whether it still exists.
    LifetimeGuard::Watcher lifetimeWatcher() const { return lifetime_.watcher(); }

    // Told before any published field changes.
    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer);

    // The status's message whatever its severity; setting a text shows it as an error, none
    // clears the status.
    std::optional<std::string> errorMessage() const;
    void setErrorMessage(std::optional<std::string> message);
    bool keepTarrowOpen() const { return appearancePreferences().keepTarrowOpen; }
    // Stores the change at once; the current value changes nothing.
    void setKeepTarrowOpen(bool keepOpen);
    bool canNavigateBack() const;
    bool isHomeView() const { return viewMode() == TarrowViewMode::home; }
    bool isSettingsView() const { return viewMode() == TarrowViewMode::settings; }
    std::optional<HotkeyRegistrationFailure> globalHotkeyRegistrationFailure() const;
    // Whether the desktop binds the global shortcut itself (a recording cannot change it).
    bool desktopBindsHotkeys() const { return hotkeyBinding().kind == GlobalHotkeyBinding::Kind::desktop; }
    // The keys the desktop assigned to the global shortcut, as it words them; empty when it
    // assigned none; none while the shell grabs the shortcut itself.
    std::optional<std::string> desktopHotkeyTrigger() const;

    void showHome();
    void showSettings();
    // Settings → home, else clears a breadcrumb; false when there is nowhere to go back to.
    bool navigateBack();
    void showStatus(std::string message, TarrowStatusSeverity severity);
    void resetTransientStatus();

    // Publish and store a new value; an equal value publishes and stores nothing. A value that
    // cannot be encoded stays published for this run and is not stored.
    void replaceAppearancePreferences(const TarrowAppearancePreferences& preferences);
    void replaceHotkey(const TarrowHotkey& hotkey);
    void replaceDisplayPreference(const TarrowDisplayPreference& preference);
    // Removes the stored appearance and display documents (and the shortcut's with
    // `resetHotkey`) and publishes the host's defaults where they differ; nothing is written.
    void resetPreferencesToHostDefaults(bool resetHotkey);

private:
    template <typename T>
    void forwardWillChange(Published<T>& property);

    Published<std::monostate> willChange_;
    std::vector<Subscription> willChangeForwarding_;
    TarrowPreferenceDefaults preferenceDefaults_;
    Published<TarrowAppearancePreferences> appearancePreferences_;
    Published<TarrowHotkey> hotkey_;
    Published<TarrowDisplayPreference> displayPreference_;
    // Declared last: watchers see the state gone before any of it is destroyed.
    LifetimeGuard lifetime_;
};
