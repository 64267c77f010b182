#pragma once

#include "TarrowKit/App/Modules/TarrowHostBranding.h"
#include "TarrowKit/App/Modules/TarrowModuleDescriptor.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcherPlacement.h"
#include "TarrowKit/App/TarrowChromeBehavior.h"
#include "TarrowKit/System/TarrowHotkey.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TarrowFilePicker;
class TarrowModule;
class TarrowModuleContext;
class TarrowPresentationPinning;

// The host's modules: builds each one, with its context, on first use and keeps it until it is
// unloaded; holds the host's branding and flags, the one pinning broker every module shares and
// the one file picker bound to it. Made once at start-up; lives for the process. Main thread.
class TarrowModuleRegistry {
public:
    struct Registration {
        TarrowModuleDescriptor descriptor;
        // Builds a new instance, which may keep its context; runs once per load.
        std::function<std::shared_ptr<TarrowModule>(std::shared_ptr<TarrowModuleContext>)> factory;
    };

    struct Settings {
        std::optional<TarrowHotkey> cycleHotkey;
        TarrowHostBranding branding = TarrowHostBranding::default_();
        TarrowChromeBehavior chromeBehavior = TarrowChromeBehavior::default_();
        bool showsMenuBarExtra = true;
        TarrowModuleSwitcherPlacement switcherPlacement = TarrowModuleSwitcherPlacement::menuBar;
    };

    // A module id that is not one folder name ("", ".", "..", or one holding "/") or is
    // registered twice stops the process: the id names the module's folder and suite file.
    TarrowModuleRegistry(std::vector<Registration> registrations, std::string defaultModuleID, Settings settings,
                         std::shared_ptr<TarrowPresentationPinning> presentationPinning);
    ~TarrowModuleRegistry();

    TarrowModuleRegistry(const TarrowModuleRegistry&) = delete;
    TarrowModuleRegistry& operator=(const TarrowModuleRegistry&) = delete;

    // Stops the process, with a message, for an id that cannot name a folder or one already in
    // `registrations`.
    static void requireUsableID(const std::string& moduleID, const std::vector<Registration>& registrations);

    std::vector<TarrowModuleDescriptor> descriptors() const;
    std::optional<TarrowModuleDescriptor> descriptor(const std::string& moduleID) const;
    bool isLoaded(const std::string& moduleID) const;
    // The instance, built with its context on first use; none for an id nobody registered.
    std::shared_ptr<TarrowModule> module(const std::string& moduleID);
    // The module's context, building the module first; none for an id nobody registered.
    std::shared_ptr<TarrowModuleContext> context(const std::string& moduleID);
    // Drops the instance and its context; an id with nothing held is ignored.
    void unload(const std::string& moduleID);

    const std::string& defaultModuleID() const { return defaultModuleID_; }
    const std::optional<TarrowHotkey>& cycleHotkey() const { return settings_.cycleHotkey; }
    const TarrowHostBranding& branding() const { return settings_.branding; }
    const TarrowChromeBehavior& chromeBehavior() const { return settings_.chromeBehavior; }
    bool showsMenuBarExtra() const { return settings_.showsMenuBarExtra; }
    TarrowModuleSwitcherPlacement switcherPlacement() const { return settings_.switcherPlacement; }
    const std::shared_ptr<TarrowPresentationPinning>& presentationPinning() const { return presentationPinning_; }
    const std::shared_ptr<TarrowFilePicker>& filePicker() const { return filePicker_; }

private:
    const Registration* registration(const std::string& moduleID) const;

    std::vector<Registration> registrations_;
    std::string defaultModuleID_;
    Settings settings_;
    std::shared_ptr<TarrowPresentationPinning> presentationPinning_;
    std::shared_ptr<TarrowFilePicker> filePicker_;
    std::map<std::string, std::shared_ptr<TarrowModule>, std::less<>> instances_;
    std::map<std::string, std::shared_ptr<TarrowModuleContext>, std::less<>> contexts_;
};
