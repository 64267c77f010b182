/*
 * Holds the panel shell's published state and keeps three of its preferences in step with storage.
 * The constructor loads the preferences and then joins the published fields to a single
 * will-change stream. Later changes to a preference go through its replace operation, which
 * publishes and then stores, while view mode, status and breadcrumb are assigned directly and are
 * gone after a restart. The reset works the other way round: it removes the stored documents and
 * publishes the host's defaults without writing them.
 */
#include "TarrowKit/App/AppState.h"

#include "Support/UserDefaults.h"
#include "TarrowKit/App/TarrowAppearanceStore.h"
#include "TarrowKit/App/TarrowDisplayStore.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/System/TarrowHotkeyStore.h"

#include <nlohmann/json.hpp>

// The loads read the member preferenceDefaults_, because the parameter has already been moved
// from; the member must therefore stay declared before the three preferences. A published field
// added to the class also needs a forwarding call here, or its changes never reach the will-change
// stream.
AppState::AppState(TarrowPreferenceDefaults preferenceDefaults)
    : preferenceDefaults_(std::move(preferenceDefaults)),
      appearancePreferences_(TarrowAppearanceStore::load(preferenceDefaults_.appearance)),
      hotkey_(TarrowHotkeyStore::load(preferenceDefaults_.hotkey)),
      displayPreference_(TarrowDisplayStore::load(preferenceDefaults_.display))
{
    // Subscribed before anyone else can be, so the will-change stream hears first.
    forwardWillChange(viewMode);
    forwardWillChange(appearancePreferences_);
    forwardWillChange(hotkey_);
    forwardWillChange(displayPreference_);
    forwardWillChange(isTarrowVisible);
    forwardWillChange(status);
    forwardWillChange(hotkeyRegistrationFailures);
    forwardWillChange(isRecordingHotkey);
    forwardWillChange(hotkeyBinding);
    forwardWillChange(isDragInFlight);
    forwardWillChange(moduleBreadcrumb);
}

template <typename T>
void AppState::forwardWillChange(Published<T>& property)
{
    // The callback keeps a raw pointer to this state, which stays valid because the class cannot
    // be copied and holds the subscription itself. All monostate values are equal, so the stream
    // depends on an assignment notifying without comparing old and new.
    willChangeForwarding_.push_back(property.observe([this](const T&) { willChange_ = std::monostate{}; }));
}

Subscription AppState::observeWillChange(std::function<void()> observer)
{
    return willChange_.observe([observer = std::move(observer)](const std::monostate&) { observer(); });
}

std::optional<std::string> AppState::errorMessage() const
{
    if (!status()) {
        return std::nullopt;
    }
    return status()->message;
}

void AppState::setErrorMessage(std::optional<std::string> message)
{
    if (!message) {
        status = std::nullopt;
        return;
    }
    status = TarrowStatus{std::move(*message), TarrowStatusSeverity::error};
}

void AppState::setKeepTarrowOpen(bool keepOpen)
{
    if (keepOpen == keepTarrowOpen()) {
        return;
    }
    // Copies the whole document and changes one field, so the other appearance settings survive,
    // then leaves publishing and storing to the replace operation.
    TarrowAppearancePreferences changed = appearancePreferences();
    changed.keepTarrowOpen = keepOpen;
    replaceAppearancePreferences(changed);
}

// Must test the same conditions as navigateBack, so that a back control is offered exactly when
// going back would do something. An empty breadcrumb counts as none.
bool AppState::canNavigateBack() const
{
    if (isSettingsView()) {
        return true;
    }
    return moduleBreadcrumb() && !moduleBreadcrumb()->empty();
}

std::optional<HotkeyRegistrationFailure> AppState::globalHotkeyRegistrationFailure() const
{
    // Failures of the other shortcuts share this map under their own names and are not reported
    // here.
    const auto found = hotkeyRegistrationFailures().find("toggle");
    if (found == hotkeyRegistrationFailures().end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> AppState::desktopHotkeyTrigger() const
{
    if (!desktopBindsHotkeys()) {
        return std::nullopt;
    }
    const auto found = hotkeyBinding().triggers.find("toggle");
    return found == hotkeyBinding().triggers.end() ? std::string() : found->second;
}

void AppState::showHome()
{
    viewMode = TarrowViewMode::home;
    status = std::nullopt;
}

void AppState::showSettings()
{
    viewMode = TarrowViewMode::settings;
    status = std::nullopt;
}

// Takes one step per call, with settings ahead of the breadcrumb. From settings with the
// breadcrumb "Details", the first call returns home and keeps the breadcrumb, the second clears
// it, and a third returns false.
bool AppState::navigateBack()
{
    if (isSettingsView()) {
        viewMode = TarrowViewMode::home;
        status = std::nullopt;
        return true;
    }
    if (moduleBreadcrumb() && !moduleBreadcrumb()->empty()) {
        moduleBreadcrumb = std::nullopt;
        return true;
    }
    return false;
}

void AppState::showStatus(std::string message, TarrowStatusSeverity severity)
{
    status = TarrowStatus{std::move(message), severity};
}

void AppState::resetTransientStatus()
{
    status = std::nullopt;
}

void AppState::replaceAppearancePreferences(const TarrowAppearancePreferences& preferences)
{
    if (preferences == appearancePreferences()) {
        return;
    }
    // Published before it is stored, so an observer that reads storage during the notification
    // still finds the old document.
    appearancePreferences_ = preferences;
    TarrowPreferenceStorage::storeDocument(TarrowAppearanceStore::key, preferences.toJson());
}

void AppState::replaceHotkey(const TarrowHotkey& hotkey)
{
    if (hotkey == this->hotkey()) {
        return;
    }
    hotkey_ = hotkey;
    TarrowPreferenceStorage::storeDocument(TarrowHotkeyStore::key, hotkey.toJson());
}

void AppState::replaceDisplayPreference(const TarrowDisplayPreference& preference)
{
    if (preference == displayPreference()) {
        return;
    }
    displayPreference_ = preference;
    TarrowPreferenceStorage::storeDocument(TarrowDisplayStore::key, preference.toJson());
}

// Assigns the fields directly instead of calling the replace operations, which would write the
// defaults back as stored documents. With nothing stored, a later start takes whatever defaults
// the host passes then. Without resetHotkey, both the stored shortcut and the current one stay as
// they are.
void AppState::resetPreferencesToHostDefaults(bool resetHotkey)
{
    UserDefaults& defaults = TarrowPreferenceStorage::defaults();
    defaults.remove(TarrowAppearanceStore::key);
    defaults.remove(TarrowDisplayStore::key);
    if (resetHotkey) {
        defaults.remove(TarrowHotkeyStore::key);
    }
    if (appearancePreferences() != preferenceDefaults_.appearance) {
        appearancePreferences_ = preferenceDefaults_.appearance;
    }
    if (resetHotkey && hotkey() != preferenceDefaults_.hotkey) {
        hotkey_ = preferenceDefaults_.hotkey;
    }
    if (displayPreference() != preferenceDefaults_.display) {
        displayPreference_ = preferenceDefaults_.display;
    }
}
