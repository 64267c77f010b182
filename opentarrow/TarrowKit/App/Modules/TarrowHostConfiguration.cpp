/*
 * Collects a host's modules and shell-wide settings, then copies them into a registry. Both
 * registerModule overloads end in the one that checks the id and appends to `entries_`; the
 * closure form first wraps its function in a factory that makes a ClosureModule. singleModule uses
 * that form to present one configuration as a module, and makeRegistry picks the default from the
 * collected entries.
 */
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"

#include "TarrowKit/App/Modules/ClosureModule.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Modules/ModuleHost.h"

#include <QtGlobal>

TarrowHostConfiguration TarrowHostConfiguration::singleModule(TarrowConfiguration configuration)
{
    TarrowHostConfiguration host;
    // These fields have to be copied before the lambda below moves `configuration` away.
    host.preferenceDefaults = configuration.preferenceDefaults;
    host.chromeBehavior = configuration.chromeBehavior;
    host.branding = configuration.branding;
    host.showsMenuBarExtra = configuration.showsMenuBarExtra;
    host.registerModule(
        TarrowModuleDescriptor(ModuleHost::singleModuleID, "Tarrow", "square.grid.2x2",
                               TarrowSystemAppearance::shared().accentColor(), std::nullopt,
                               TarrowModuleDescriptor::BackgroundPolicy::unloadOnSwitchAway),
        std::function<TarrowConfiguration()>([configuration = std::move(configuration)] { return configuration; }));
    return host;
}

void TarrowHostConfiguration::registerModule(TarrowModuleDescriptor descriptor, Factory factory)
{
    // Runs before the move, while the descriptor still holds its id. The new id is compared with
    // the entries already held, so the second of two equal ids is the one that stops the process.
    TarrowModuleRegistry::requireUsableID(descriptor.id(), entries_);
    entries_.push_back(TarrowModuleRegistry::Registration{std::move(descriptor), std::move(factory)});
}

void TarrowHostConfiguration::registerModule(TarrowModuleDescriptor descriptor,
                                             std::function<TarrowConfiguration()> configuration)
{
    // Captures a copy of the descriptor, since the original is moved into the registration just
    // below.
    Factory factory = [descriptor, configuration](std::shared_ptr<TarrowModuleContext>) {
        return std::make_shared<ClosureModule>(descriptor, configuration);
    };
    registerModule(std::move(descriptor), std::move(factory));
}

std::shared_ptr<TarrowModuleRegistry> TarrowHostConfiguration::makeRegistry() const
{
    if (entries_.empty()) {
        qFatal("TarrowHostConfiguration: a registry needs at least one module; none is registered");
    }
    // With "a" and "b" registered in that order, a request for "b" gives "b"; a request for "c",
    // or none, gives "a".
    std::string defaultModuleID = entries_.front().descriptor.id();
    if (explicitDefault_) {
        for (const auto& entry : entries_) {
            if (entry.descriptor.id() == *explicitDefault_) {
                defaultModuleID = *explicitDefault_;
            }
        }
    }
    // `entries_` is copied, not moved, so this object can make further registries.
    return std::make_shared<TarrowModuleRegistry>(entries_, std::move(defaultModuleID),
                                                  TarrowModuleRegistry::Settings{
                                                      .cycleHotkey = moduleCycleHotkey,
                                                      .branding = branding,
                                                      .chromeBehavior = chromeBehavior,
                                                      .showsMenuBarExtra = showsMenuBarExtra,
                                                      .switcherPlacement = moduleSwitcherPlacement,
                                                  },
                                                  TarrowPresentationPinning::make());
}
