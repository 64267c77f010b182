#pragma once

#include "TarrowKit/App/Modules/TarrowModuleSwitcher.h"
#include "TarrowKit/App/TarrowViewMode.h"

#include <optional>
#include <string>
#include <vector>

class AppState;
struct TarrowChromeLabels;

// What the top bar shows for the shell's state: which of its four leading states it is in, the
// breadcrumb, the padlock and the gear. Rebuilt on every change; no state of its own.
struct TarrowTopBarModel {
    enum class LeadingState {
        // At home without a crumb: the host's icon (or mark) and title, inert.
        root,
        // The same with several modules: the module menu.
        rootWithSwitcher,
        // The settings: the back affordance, and the settings crumb.
        settings,
        // At home with a crumb: the back affordance, and the crumb.
        crumb,
    };

    // One entry of the module menu.
    struct SwitcherEntry {
        std::string id;
        std::string title;
        std::string symbol;

        bool operator==(const SwitcherEntry&) const = default;
    };

    LeadingState leadingState = LeadingState::root;
    std::string title;
    // The crumb text after the chevron; none without a breadcrumb.
    std::optional<std::string> breadcrumb;
    // Only a module's own crumb sits in the fixed, faded frame (the settings crumb does not).
    bool breadcrumbIsFramed = false;
    std::string padlockSymbol;
    bool padlockIsActive = false;
    bool showsGear = true;
    bool gearIsActive = false;

    static TarrowTopBarModel make(const AppState& appState, const std::string& title, bool showsSettings,
                                  bool hasSwitcher, const TarrowChromeLabels& labels);
    // The module menu's entries: the active module with a check mark, one asking for attention
    // with "  •" after its name, each other with its own icon.
    static std::vector<SwitcherEntry> switcherEntries(const TarrowModuleSwitcher& switcher);

    bool isAtRoot() const
    {
        return leadingState == LeadingState::root || leadingState == LeadingState::rootWithSwitcher;
    }
};
