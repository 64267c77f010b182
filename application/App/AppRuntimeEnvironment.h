#pragma once

#include "Ports/AnalyticsClient.h"
#include "Views/Onboarding/OnboardingWindowPresenting.h"
#include "Views/Settings/SettingsWindowPresenting.h"
#include "Ports/UpdateConfiguration.h"
#include "Support/Date.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class AppRuntime;
class AppState;
class ApplicationActivation;
class BrowserOpening;
class Clock;
class DesktopApplications;
class HTTPTransport;
class KeyboardState;
class KeychainCredentialStore;
class LoginItemService;
class OrvaneGenerating;
class OrvaneHistoryStoring;
class Pasteboard;
class PlainTextPasteboard;
class RepeatingTimer;
class ServicesRequestChannel;
class SoftwareUpdater;
class TarrowActivationPolicy;
class TarrowDisplayIdentities;
class TarrowFrameClock;
class TarrowScreens;
class UserDefaults;

// Everything the runtime takes from the process rather than making itself: the one user
// defaults and clock, the frame clock the panel's views animate on, the HTTP stack, the keyring,
// the browser, the request channel of files sent from outside, the clipboard's ports, the
// screens, the activation policy and activation news, the login item, the analytics client and
// the updater. The wiring fills it with the Linux
// adapters; tests fill it with fakes. Everything referenced must outlive the runtime.
struct AppRuntimeEnvironment {
    using SettingsWindowFactory = std::function<std::unique_ptr<SettingsWindowPresenting>(AppRuntime&, AppState&)>;
    using OnboardingWindowFactory = std::function<std::unique_ptr<OnboardingWindowPresenting>(AppRuntime&, AppState&)>;

    UserDefaults& defaults;
    Clock& clock;
    TarrowFrameClock& frameClock;
    HTTPTransport& transport;
    KeychainCredentialStore& keychain;
    BrowserOpening& browser;
    ServicesRequestChannel& servicesChannel;
    Pasteboard& pasteboard;
    // Where the panel's copy buttons write.
    PlainTextPasteboard& plainTextPasteboard;
    KeyboardState& keyboard;
    DesktopApplications& applications;
    std::function<std::unique_ptr<RepeatingTimer>()> makeTimer;
    const TarrowScreens& screens;
    const TarrowDisplayIdentities& displayIdentities;
    TarrowActivationPolicy& activationPolicy;
    ApplicationActivation& activation;
    LoginItemService& loginItems;
    AnalyticsClientFactory makeAnalyticsClient;
    // Where updates come from; the updater is made once, with it, whether it is valid or not
    // (an invalid one is never started).
    UpdateConfiguration updateConfiguration;
    std::function<std::unique_ptr<SoftwareUpdater>(const UpdateConfiguration&)> makeSoftwareUpdater;
    // Each made once, on first use; without one the window is never shown.
    SettingsWindowFactory makeSettingsWindow;
    OnboardingWindowFactory makeOnboardingWindow;
    // Empty: the per-user history folder.
    std::filesystem::path historyFolder;
    // Stand-ins for the generation chain and the history files; null: the real ones.
    OrvaneGenerating* generator = nullptr;
    OrvaneHistoryStoring* historyStore = nullptr;
    // The wall clock of update probes and failure times.
    std::function<Date()> now = &Date::now;
    // Runs work that the panel's first frame need not wait for, once that frame is drawn;
    // empty: at once.
    std::function<void(std::function<void()>)> afterFirstPanelFrame;
    // Where the preferences file was moved when it could not be read at this start: the panel
    // opens once with a banner that says so and names it.
    std::optional<std::filesystem::path> setAsidePreferencesFile;
    // What the references above live in when the wiring made them for the runtime alone; the
    // runtime keeps it and lets it go after everything of its own.
    std::shared_ptr<const void> adapters;
};
