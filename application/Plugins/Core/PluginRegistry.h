#pragma once

#include "Plugins/Core/OrvanePluginModule.h"
#include "Plugins/Core/PluginAutomaticSaveCoordinator.h"
#include "Plugins/Core/PluginExecutionCoordinator.h"
#include "Support/Published.h"
#include "Support/Subscription.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UserDefaults;

// The one entry point of the plug-ins: it owns the plug-ins it is given (the program's are
// Notion and Obsidian, in that order, the order of every list it gives out: OrvanePluginFactory)
// and the two coordinators, and repeats their changes as its own, so a view that observes it
// stays current. Made once by the runtime. Main thread only.
class PluginRegistry {
public:
    using Plugins = std::vector<std::unique_ptr<OrvanePluginModule>>;

    PluginRegistry(Plugins plugins, UserDefaults& defaults, PluginExecutionCoordinator::PluginInvoked pluginInvoked);
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;
    ~PluginRegistry();

    // The automatic-save coordinator's message, repeated at every assignment.
    Published<std::optional<std::string>> automaticSaveFailureMessage;

    const std::vector<OrvanePluginModule*>& plugins() const { return pluginList_; }
    PluginExecutionCoordinator& executionCoordinator() { return *executionCoordinator_; }
    PluginAutomaticSaveCoordinator& automaticSaveCoordinator() { return *automaticSaveCoordinator_; }

    // Read afresh at every call.
    std::vector<OrvanePluginSettingsModule> settingsModules() const;
    // The descriptors of the configured plug-ins.
    std::vector<OrvanePluginDescriptor> availableActions() const;

    // A save from a plug-in button. Throws OrvanePluginError when the plug-in is not
    // configured, and what the execution coordinator throws unchanged.
    QCoro::Task<> perform(OrvanePluginID id, OrvanePluginExecution execution, bool allowRepeat,
                          CancellationToken token);

    // Runs just before anything a plug-in reports changes, and before a save starts or ends.
    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer);

private:
    OrvanePluginModule* plugin(OrvanePluginID id) const;

    Plugins plugins_;
    std::vector<OrvanePluginModule*> pluginList_;
    std::unique_ptr<PluginExecutionCoordinator> executionCoordinator_;
    std::unique_ptr<PluginAutomaticSaveCoordinator> automaticSaveCoordinator_;
    Published<std::monostate> willChange_;
    std::vector<Subscription> cancellables_;
};
