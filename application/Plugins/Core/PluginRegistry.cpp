/*
 * Builds both coordinators over one set of plug-ins and starts a button's save. A manual save
 * finds the plug-in by ID, checks that it is configured, and goes to the execution coordinator.
 * The automatic-save coordinator is given that same object, so both kinds of save share its record
 * of running and finished saves. Notices from the plug-ins and the execution coordinator meet in
 * one published field without a value, which outside observers listen to.
 */
#include "Plugins/Core/PluginRegistry.h"

#include "Plugins/Core/OrvanePluginError.h"

#include <QChar>

PluginRegistry::PluginRegistry(Plugins plugins, UserDefaults& defaults,
                               PluginExecutionCoordinator::PluginInvoked pluginInvoked)
    : plugins_(std::move(plugins)),
      executionCoordinator_(std::make_unique<PluginExecutionCoordinator>(defaults, std::move(pluginInvoked)))
{
    // The same objects are listed twice because the automatic-save coordinator takes pointers to
    // another base type. Both lists borrow from plugins_, which keeps the ownership.
    std::vector<OrvanePlugin*> automaticSavePlugins;
    for (const auto& plugin : plugins_) {
        pluginList_.push_back(plugin.get());
        automaticSavePlugins.push_back(plugin.get());
    }
    automaticSaveCoordinator_ =
        std::make_unique<PluginAutomaticSaveCoordinator>(std::move(automaticSavePlugins), *executionCoordinator_);
    for (OrvanePluginModule* plugin : pluginList_) {
        // The assignment itself is the notice; monostate carries nothing, so an observer has to
        // read the plug-in afterwards.
        cancellables_.push_back(plugin->observeWillChange([this] { willChange_ = std::monostate{}; }));
    }
    cancellables_.push_back(executionCoordinator_->observeWillChange([this] { willChange_ = std::monostate{}; }));
    cancellables_.push_back(automaticSaveCoordinator_->failureMessage.sink(
        [this](const std::optional<std::string>& message) { automaticSaveFailureMessage = message; }));
}

PluginRegistry::~PluginRegistry() = default;

std::vector<OrvanePluginSettingsModule> PluginRegistry::settingsModules() const
{
    std::vector<OrvanePluginSettingsModule> modules;
    for (OrvanePluginModule* plugin : pluginList_) {
        modules.push_back(plugin->settingsModule());
    }
    return modules;
}

std::vector<OrvanePluginDescriptor> PluginRegistry::availableActions() const
{
    std::vector<OrvanePluginDescriptor> actions;
    for (const OrvanePluginModule* plugin : pluginList_) {
        if (plugin->state().isConfigured()) {
            actions.push_back(plugin->descriptor());
        }
    }
    return actions;
}

QCoro::Task<> PluginRegistry::perform(OrvanePluginID id, OrvanePluginExecution execution, bool allowRepeat,
                                      CancellationToken token)
{
    OrvanePluginModule* found = plugin(id);
    if (found == nullptr) {
        // Without a plug-in there is no descriptor to name it, so the name comes from the raw ID:
        // "notion" becomes "Notion". front() needs an ID text that is not empty.
        std::string name(rawValue(id));
        name.front() = static_cast<char>(QChar::toUpper(static_cast<char32_t>(name.front())));
        throw OrvanePluginError::notConfigured(name);
    }
    if (!found->state().isConfigured()) {
        throw OrvanePluginError::notConfigured(found->descriptor().displayName);
    }
    // found points into plugins_, so the registry must outlive the awaited save.
    co_await executionCoordinator_->perform(*found, std::move(execution), allowRepeat,
                                            OrvanePluginInvocationSource::manual, std::move(token));
}

Subscription PluginRegistry::observeWillChange(std::function<void()> observer)
{
    return willChange_.observe([observer = std::move(observer)](const std::monostate&) { observer(); });
}

OrvanePluginModule* PluginRegistry::plugin(OrvanePluginID id) const
{
    for (OrvanePluginModule* candidate : pluginList_) {
        if (candidate->descriptor().id == id) {
            return candidate;
        }
    }
    return nullptr;
}
