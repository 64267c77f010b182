/*
 * Wires the application shell together and keeps the tray menu in step with it. Launch starts the
 * coordinator and leaves the tray icon for after the first panel frame. Menu choices come back
 * through choose to the public actions, which mostly forward to the coordinator. Changes of the
 * active module or shortcut queue a rebuild, which reads the state afresh and replaces the whole
 * menu. Callbacks that may run late check a lifetime watcher before they touch the delegate.
 */
#include "TarrowApp/AppDelegate.h"

#include "TarrowApp/TarrowLaunchSmoke.h"
#include "TarrowApp/TarrowPlatform.h"
#include "TarrowApp/TarrowStatusItem.h"
#include "TarrowApp/TarrowStatusMenu.h"
#include "TarrowApp/TarrowTrayIcon.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"
#include "TarrowKit/App/Modules/TarrowModuleDescriptor.h"
#include "TarrowKit/System/HotkeyController.h"
#include "Support/StartupTrace.h"

#include <QCoreApplication>

AppDelegate::AppDelegate(const TarrowHostConfiguration& host, TarrowPlatform& platform,
                         const AppCoordinator::SurfaceFactory& makeSurface)
    : platform_(platform), moduleHost_(std::make_shared<ModuleHost>(host.makeRegistry()))
{
    // The module host already exists here, since the initializer list runs before the body; the
    // coordinator shares its ownership.
    coordinator_ = std::make_unique<AppCoordinator>(
        AppCoordinator::Environment{platform.clock(), platform.screens(), platform.displayIdentities(),
                                    platform.activationPolicy()},
        std::make_unique<AppState>(host.preferenceDefaults),
        std::make_unique<HotkeyController>(platform.hotkeyRegistrar()), moduleHost_, makeSurface);
}

AppDelegate::~AppDelegate()
{
    // The subscriptions' callbacks capture this, so they end before the status item and
    // coordinator go. The module host falls last, with the members.
    subscriptions_.clear();
    statusItem_.reset();
    coordinator_.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    {
        const StartupTrace::Step step("coordinator");
        coordinator_->start();
    }
    // The tray icon need not hold up the panel: it is made once the panel has been drawn.
    platform_.afterFirstPanelFrame([alive = lifetime_.watcher(), this] {
        // The panel's first frame may come after the delegate is gone.
        if (alive.isAlive()) {
            installMenuBarFallback();
        }
    });
    TarrowLaunchSmoke::handleLaunch(*coordinator_);
}

void AppDelegate::showTarrow()
{
    coordinator_->showTarrow(TarrowExpansionBehavior::userInitiated());
}

void AppDelegate::showSettings()
{
    coordinator_->showSettings();
}

void AppDelegate::toggleKeepOpen()
{
    coordinator_->toggleKeepTarrowOpen();
}

void AppDelegate::switchToModule(const std::optional<std::string>& moduleID)
{
    if (moduleID) {
        coordinator_->switchModule(*moduleID);
    }
}

void AppDelegate::quit()
{
    QCoreApplication::quit();
}

void AppDelegate::installMenuBarFallback()
{
    // A second call stops here once an item exists, so the subscriptions below are not made twice.
    if (!moduleHost_->showsMenuBarExtra() || statusItem_) {
        return;
    }
    const StartupTrace::Step step("tray");
    statusItem_ = platform_.makeStatusItem();
    // Without an item nothing is subscribed, and a later call may try again.
    if (!statusItem_) {
        return;
    }
    // The handler is set before the item is shown, so no choice can arrive without one.
    statusItem_->onChoice = [alive = lifetime_.watcher(), this](TarrowStatusAction action,
                                                                const std::optional<std::string>& moduleID) {
        if (alive.isAlive()) {
            choose(action, moduleID);
        }
    };
    const TarrowHostBranding& branding = moduleHost_->branding();
    statusItem_->show(TarrowTrayIcon::make(branding), branding.hostName);
    rebuildMenu();
    subscriptions_.push_back(
        moduleHost_->activeModuleID.observe([this](const std::string&) { rebuildMenuOnNextTurn(); }));
    // The first value is the current one; later ones only when they differ.
    auto isCurrent = std::make_shared<bool>(true);
    subscriptions_.push_back(
        coordinator_->appState().hotkeyPublisher().sinkRemovingDuplicates([this, isCurrent](const TarrowHotkey&) {
            // The menu was just built from the current value, so the first call only clears the
            // flag. The flag sits behind a shared pointer because the lambda's captures are const
            // and copies of it must agree.
            if (*isCurrent) {
                *isCurrent = false;
                return;
            }
            rebuildMenuOnNextTurn();
        }));
}

void AppDelegate::rebuildMenu()
{
    if (statusItem_) {
        statusItem_->setMenu(TarrowStatusMenu::build(menuContent()));
    }
}

TarrowStatusMenuContent AppDelegate::menuContent() const
{
    TarrowStatusMenuContent content{
        .hostName = moduleHost_->branding().hostName,
        .hotkey = coordinator_->appState().hotkey(),
        .showsSettings = coordinator_->configuration().topBar.showsSettings,
        .listsModules = listsModulesInMenuBar(moduleHost_->switcherPlacement()) && moduleHost_->isMultiModule(),
        .activeModuleID = moduleHost_->activeModuleID(),
    };
    // The entries are filled in even when listsModules is false; that flag travels separately to
    // the menu builder.
    for (const TarrowModuleDescriptor& descriptor : moduleHost_->descriptors()) {
        content.modules.push_back({descriptor.id(), descriptor.displayName, descriptor.icon});
    }
    return content;
}

void AppDelegate::choose(TarrowStatusAction action, const std::optional<std::string>& moduleID)
{
    switch (action) {
    case TarrowStatusAction::showTarrow: showTarrow(); break;
    case TarrowStatusAction::showSettings: showSettings(); break;
    case TarrowStatusAction::toggleKeepOpen: toggleKeepOpen(); break;
    case TarrowStatusAction::switchToModule: switchToModule(moduleID); break;
    case TarrowStatusAction::quit: quit(); break;
    }
}

void AppDelegate::rebuildMenuOnNextTurn()
{
    // Choosing a module in the menu can itself trigger this, so the rebuild is queued to let that
    // handler return before its menu is replaced. Several changes in one turn queue several
    // rebuilds, each from the state at that time.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = lifetime_.watcher(), this] {
            // The call is bound to the application object, so destroying the delegate does not
            // cancel it.
            if (alive.isAlive()) {
                rebuildMenu();
            }
        },
        Qt::QueuedConnection);
}
