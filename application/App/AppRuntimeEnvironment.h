#pragma once

#include "App/OnboardingWindowPresenting.h"
#include "App/SettingsWindowPresenting.h"

#include <filesystem>
#include <functional>
#include <memory>

class AppRuntime;
class AppState;
class BrowserOpening;
class Clock;
class DesktopApplications;
class HTTPTransport;
class KeyboardState;
class KeychainCredentialStore;
class OrvaneGenerating;
class OrvaneHistoryStoring;
class Pasteboard;
class PlainTextPasteboard;
class RepeatingTimer;
class ServicesRequestChannel;
class TarrowDisplayIdentities;
class TarrowFrameClock;
class TarrowScreens;
class UserDefaults;

// Everything the runtime takes from the process rather than making itself: the one user
// defaults and clock, the frame clock the panel's views animate on, the HTTP stack, the keyring,
// the browser, the request channel of files sent from outside, the clipboard's ports and the
// screens. The wiring fills it with the Linux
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
    // Each made once, on first use; without one the window is never shown.
    SettingsWindowFactory makeSettingsWindow;
    OnboardingWindowFactory makeOnboardingWindow;
    // Empty: the per-user history folder.
    std::filesystem::path historyFolder;
    // Stand-ins for the generation chain and the history files; null: the real ones.
    OrvaneGenerating* generator = nullptr;
    OrvaneHistoryStoring* historyStore = nullptr;
    // What the references above live in when the wiring made them for the runtime alone; the
    // runtime keeps it and lets it go after everything of its own.
    std::shared_ptr<const void> adapters;
};
