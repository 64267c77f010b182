#pragma once

#include "TarrowKit/System/TarrowHotkey.h"

#include <string>
#include <vector>

// What the status menu is built from: the host's name, the global shortcut, whether the active
// module offers settings, and the modules when the menu lists them.
struct TarrowStatusMenuContent {
    struct Module {
        std::string id;
        std::string displayName;
        std::string icon;

        bool operator==(const Module&) const = default;
    };

    std::string hostName;
    TarrowHotkey hotkey;
    bool showsSettings = true;
    // True when the switcher is placed somewhere and more than one module is registered.
    bool listsModules = false;
    // In registration order.
    std::vector<Module> modules;
    std::string activeModuleID;

    bool operator==(const TarrowStatusMenuContent&) const = default;
};
