/*
 * Tracks which module is active and publishes its configuration, while the registry supplies the
 * modules, contexts and host-wide settings. A switch runs the hooks of both modules, then
 * publishes the new ID and configuration, and finally unloads the old module if its policy asks
 * for it. Modules in the background can ask for attention, which is dropped when they become
 * active. The remaining accessors read from the registry on each call.
 */
#include "TarrowKit/App/Modules/ModuleHost.h"

#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"
#include "TarrowKit/App/Modules/TarrowModule.h"
#include "TarrowKit/App/Modules/TarrowModuleContext.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"

namespace {

// A module the registry cannot supply gives a default-constructed configuration, so the host can
// still be constructed.
TarrowConfiguration configurationOf(TarrowModuleRegistry& registry, const std::string& moduleID)
{
    if (const std::shared_ptr<TarrowModule> module = registry.module(moduleID)) {
        return module->makeConfiguration();
    }
    return TarrowConfiguration{};
}

} // namespace

// The registry must not be null, and registry_ has to be initialized before the two members that
// read from it. The default module's configuration is built without a call to its onActivate here.
ModuleHost::ModuleHost(std::shared_ptr<TarrowModuleRegistry> registry)
    : registry_(std::move(registry)), activeModuleID(registry_->defaultModuleID()),
      configuration(configurationOf(*registry_, registry_->defaultModuleID()))
{
}

ModuleHost::ModuleHost(TarrowConfiguration configuration)
    : ModuleHost(TarrowHostConfiguration::singleModule(std::move(configuration)).makeRegistry())
{
}

ModuleHost::~ModuleHost() = default;

bool ModuleHost::switchModule(const std::string& moduleID)
{
    if (moduleID == activeModuleID()) {
        return false;
    }
    if (!registry_->descriptor(moduleID)) {
        return false;
    }
    // Obtained before the current module is touched, so a module that cannot be supplied leaves
    // the active one running and nothing published.
    const std::shared_ptr<TarrowModule> next = registry_->module(moduleID);
    if (!next) {
        return false;
    }
    // A copy, because the ID is still needed for the unload after activeModuleID has been
    // overwritten.
    const std::string previousID = activeModuleID();
    const std::optional<TarrowModuleDescriptor> previousDescriptor = registry_->descriptor(previousID);
    if (const std::shared_ptr<TarrowModule> previous = registry_->module(previousID)) {
        previous->onDeactivate();
    }
    // Both hooks run before the new ID is assigned, so a hook that asks the host for the active
    // module still gets the previous one.
    next->onActivate();
    activeModuleID = moduleID;
    clearAttention(moduleID);
    configuration = next->makeConfiguration();
    // Unloading comes last, when the old module's configuration has already been replaced by the
    // new one.
    if (previousDescriptor
        && previousDescriptor->backgroundPolicy == TarrowModuleDescriptor::BackgroundPolicy::unloadOnSwitchAway) {
        registry_->unload(previousID);
    }
    return true;
}

void ModuleHost::requestAttention(const std::string& moduleID)
{
    // The active module is already in view, so its request is ignored rather than kept for later.
    if (moduleID == activeModuleID()) {
        return;
    }
    std::set<std::string> attention = attentionModuleIDs();
    attention.insert(moduleID);
    attentionModuleIDs = std::move(attention);
}

void ModuleHost::clearAttention(const std::string& moduleID)
{
    // The set is copied, changed and assigned back whole, since the change is published by the
    // assignment and not by editing the set in place.
    std::set<std::string> attention = attentionModuleIDs();
    attention.erase(moduleID);
    attentionModuleIDs = std::move(attention);
}

std::shared_ptr<TarrowModule> ModuleHost::activeModule() const
{
    return registry_->module(activeModuleID());
}

std::shared_ptr<TarrowModuleContext> ModuleHost::activeContext() const
{
    return registry_->context(activeModuleID());
}

std::shared_ptr<AppServices> ModuleHost::activeServices() const
{
    if (const std::shared_ptr<TarrowModuleContext> context = activeContext()) {
        return context->services();
    }
    // Without a context the caller gets a fresh, empty registry on every call, so lookups give the
    // keys' defaults and anything registered in it is not seen by the next caller.
    return std::make_shared<AppServices>();
}

std::vector<TarrowModuleDescriptor> ModuleHost::descriptors() const
{
    return registry_->descriptors();
}

const TarrowHostBranding& ModuleHost::branding() const
{
    return registry_->branding();
}

const std::optional<TarrowHotkey>& ModuleHost::cycleHotkey() const
{
    return registry_->cycleHotkey();
}

const TarrowChromeBehavior& ModuleHost::chromeBehavior() const
{
    return registry_->chromeBehavior();
}

bool ModuleHost::showsMenuBarExtra() const
{
    return registry_->showsMenuBarExtra();
}

TarrowModuleSwitcherPlacement ModuleHost::switcherPlacement() const
{
    return registry_->switcherPlacement();
}

bool ModuleHost::isMultiModule() const
{
    return registry_->descriptors().size() > 1;
}
