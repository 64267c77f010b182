#pragma once

#include "Views/Settings/SettingsWindowPresenting.h"

#include <functional>
#include <memory>
#include <string>

class AppRuntime;
class AppState;
class BrowserOpening;
class TarrowDisplayIdentities;
class TarrowScreens;
class UserDefaults;

// The runtime's maker of the settings window (`AppRuntimeEnvironment::makeSettingsWindow`): the
// window works with the stores, plug-ins and state of the runtime that shows it, and goes back to
// that runtime to keep the panel open, to show the setup window and to reset; the rest comes from
// the process and must outlive the runtime.
struct SettingsWindowMaker {
    // Where the window keeps its frame.
    UserDefaults& defaults;
    TarrowScreens& screens;
    const TarrowDisplayIdentities& displayIdentities;
    // Opens the product's web site from the About page.
    BrowserOpening& browser;
    // The product's web site: an https address, or empty for no link.
    std::string websiteURL;
    // What "Quit Orvane" does; empty: nothing.
    std::function<void()> onQuit;
    // Whether the program can send usage data at all.
    bool sendsUsageData = false;

    std::unique_ptr<SettingsWindowPresenting> operator()(AppRuntime& runtime, AppState& appState) const;
};
