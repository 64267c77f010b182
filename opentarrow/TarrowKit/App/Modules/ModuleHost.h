#pragma once

#include "Support/Published.h"
#include "TarrowKit/App/Modules/TarrowModuleDescriptor.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcherPlacement.h"
#include "TarrowKit/App/TarrowConfiguration.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppServices;
class TarrowModule;
class TarrowModuleContext;
class TarrowModuleRegistry;

// The hosted modules as the panel sees them: which one is active, the configuration it built
// at its activation, and the inactive ones asking for attention. Made once at start-up; only
// the coordinator switches. Main thread only.
class ModuleHost {
    // First: the published values below are made from it.
    std::shared_ptr<TarrowModuleRegistry> registry_;

public:
    static constexpr const char* singleModuleID = "opentarrow.module.default";

    // Builds the registry's first module (without activating it) and shows its configuration.
    explicit ModuleHost(std::shared_ptr<TarrowModuleRegistry> registry);
    // One module, "opentarrow.module.default", showing `configuration`.
    explicit ModuleHost(TarrowConfiguration configuration);
    ~ModuleHost();

    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    Published<std::string> activeModuleID;
    Published<TarrowConfiguration> configuration;
    Published<std::set<std::string>> attentionModuleIDs;

    // False, changing nothing, for the active id or one nobody registered. Otherwise the
    // previous module is deactivated, the new one activated and published, and a previous
    // module that unloads on switching away is dropped.
    bool switchModule(const std::string& moduleID);
    // Marks an inactive module; the active one is never marked.
    void requestAttention(const std::string& moduleID);
    void clearAttention(const std::string& moduleID);

    const std::shared_ptr<TarrowModuleRegistry>& registry() const { return registry_; }
    std::shared_ptr<TarrowModule> activeModule() const;
    std::shared_ptr<TarrowModuleContext> activeContext() const;
    // The active module's services; without a context, a new empty registry on every call.
    std::shared_ptr<AppServices> activeServices() const;

    std::vector<TarrowModuleDescriptor> descriptors() const;
    const TarrowHostBranding& branding() const;
    const std::optional<TarrowHotkey>& cycleHotkey() const;
    const TarrowChromeBehavior& chromeBehavior() const;
    bool showsMenuBarExtra() const;
    TarrowModuleSwitcherPlacement switcherPlacement() const;
    bool isMultiModule() const;
};
