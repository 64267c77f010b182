#pragma once

#include "Support/LifetimeGuard.h"
#include "Support/Subscription.h"
#include "TarrowApp/TarrowStatusAction.h"
#include "TarrowApp/TarrowStatusMenuContent.h"
#include "TarrowKit/App/AppCoordinator.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ModuleHost;
class TarrowHostConfiguration;
class TarrowPlatform;
class TarrowStatusItem;

// The panel application's delegate: owns the coordinator, shares the module host with it, and
// shows the status item with its menu. Lives until the application ends; destroying it takes
// down the status item first, then the coordinator with its surface, then the module host.
// Main thread only.
class AppDelegate {
public:
    // Builds the registry and module host from `host`, the shell state with the host's
    // preference defaults, the shortcut controller on the platform's registrar, and the
    // coordinator with the surface `makeSurface` builds. Nothing is shown yet.
    AppDelegate(const TarrowHostConfiguration& host, TarrowPlatform& platform,
                const AppCoordinator::SurfaceFactory& makeSurface);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Starts the coordinator, installs the status item, then runs the launch self-check the
    // environment asks for.
    void applicationDidFinishLaunching();
    // Closing the last window never ends the application.
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // Menu actions.
    void showTarrow();
    void showSettings();
    void toggleKeepOpen();
    // Switches to the module the item names; an item naming none does nothing.
    void switchToModule(const std::optional<std::string>& moduleID);
    void quit();

    // Shows the status item unless the host turned it off, and rebuilds its menu on the next
    // event-loop turn whenever the active module or the global shortcut changes.
    void installMenuBarFallback();
    // Replaces the status item's menu with one built from the current state; nothing without
    // a status item.
    void rebuildMenu();
    // What the menu is built from now.
    TarrowStatusMenuContent menuContent() const;

    AppCoordinator& coordinator() { return *coordinator_; }
    ModuleHost& moduleHost() { return *moduleHost_; }
    // None until installed, and none when the host turned it off.
    TarrowStatusItem* statusItem() const { return statusItem_.get(); }

private:
    void choose(TarrowStatusAction action, const std::optional<std::string>& moduleID);
    void rebuildMenuOnNextTurn();

    TarrowPlatform& platform_;
    std::shared_ptr<ModuleHost> moduleHost_;
    std::unique_ptr<AppCoordinator> coordinator_;
    std::unique_ptr<TarrowStatusItem> statusItem_;
    std::vector<Subscription> subscriptions_;
    LifetimeGuard lifetime_;
};
