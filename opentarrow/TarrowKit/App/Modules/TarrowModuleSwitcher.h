#pragma once

#include "TarrowKit/App/Modules/TarrowModuleDescriptor.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the top bar's module switcher draws: every module in registration order, the active
// one, those asking for attention, and how to ask the coordinator for a switch.
struct TarrowModuleSwitcher {
    std::vector<TarrowModuleDescriptor> modules;
    std::string activeID;
    std::set<std::string> attentionIDs;
    std::function<void(const std::string& moduleID)> switchTo;

    std::optional<TarrowModuleDescriptor> activeDescriptor() const
    {
        for (const TarrowModuleDescriptor& module : modules) {
            if (module.id() == activeID) {
                return module;
            }
        }
        return std::nullopt;
    }
};
