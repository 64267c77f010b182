#pragma once

#include "TarrowKit/App/Modules/TarrowHostBranding.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcherPlacement.h"
#include "TarrowKit/App/TarrowChromeBehavior.h"
#include "TarrowKit/App/TarrowPreferenceDefaults.h"
#include "TarrowKit/System/TarrowHotkey.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TarrowConfiguration;

// What a host gives the shell for the whole application: its modules, the first active one,
// the shortcut cycling through them, its branding, preference defaults, chrome behaviour, the
// tray icon and where the module switcher shows. Built at start-up, turned into the registry,
// dropped. Main thread only.
class TarrowHostConfiguration {
public:
    using Factory = std::function<std::shared_ptr<TarrowModule>(std::shared_ptr<TarrowModuleContext>)>;

    std::optional<TarrowHotkey> moduleCycleHotkey;
    TarrowHostBranding branding = TarrowHostBranding::default_();
    // Not kept by the registry: the start hands them to AppState.
    TarrowPreferenceDefaults preferenceDefaults = TarrowPreferenceDefaults::default_();
    TarrowChromeBehavior chromeBehavior = TarrowChromeBehavior::default_();
    bool showsMenuBarExtra = true;
    TarrowModuleSwitcherPlacement moduleSwitcherPlacement = TarrowModuleSwitcherPlacement::menuBar;

    // One module, "opentarrow.module.default" named "Tarrow", showing `configuration`, with the
    // configuration's preference defaults, chrome behaviour, branding and tray choice.
    static TarrowHostConfiguration singleModule(TarrowConfiguration configuration);

    // The module requested as the first active one; one nobody registered is ignored.
    const std::optional<std::string>& defaultModule() const { return explicitDefault_; }
    void setDefaultModule(std::optional<std::string> moduleID) { explicitDefault_ = std::move(moduleID); }

    bool isEmpty() const { return entries_.empty(); }

    // A duplicate id, or one that cannot name a folder, stops the process.
    void registerModule(TarrowModuleDescriptor descriptor, Factory factory);
    // A ClosureModule showing what `configuration` builds.
    void registerModule(TarrowModuleDescriptor descriptor, std::function<TarrowConfiguration()> configuration);

    // A new registry with a new pinning broker on every call; the factories are shared. An
    // empty configuration stops the process.
    std::shared_ptr<TarrowModuleRegistry> makeRegistry() const;

private:
    std::vector<TarrowModuleRegistry::Registration> entries_;
    std::optional<std::string> explicitDefault_;
};
