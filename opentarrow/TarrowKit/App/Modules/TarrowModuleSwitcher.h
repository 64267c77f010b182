#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the top bar's module menu offers: the registered modules, the active one, those asking
// for attention, and the action that switches to a module by id.
struct TarrowModuleSwitcher {
    // One registered module as the menu shows it.
    struct Module {
        std::string id;
        std::string displayName;
        // A symbol name.
        std::string icon;

        bool operator==(const Module&) const = default;
    };

    std::vector<Module> modules;
    std::string activeID;
    std::set<std::string> attentionIDs;
    std::function<void(const std::string& id)> switchTo;

    // The first module whose id is the active one.
    std::optional<Module> activeDescriptor() const
    {
        const auto found = std::find_if(modules.begin(), modules.end(),
                                        [this](const Module& module) { return module.id == activeID; });
        return found == modules.end() ? std::nullopt : std::optional(*found);
    }
};
