#pragma once

// Where the module switcher is shown: nowhere, in the tray menu, or in the tray menu and
// folded into the expanded panel's leading cluster.
enum class TarrowModuleSwitcherPlacement {
    none,
    menuBar,
    leadingCluster,
};

constexpr bool listsModulesInMenuBar(TarrowModuleSwitcherPlacement placement)
{
    return placement != TarrowModuleSwitcherPlacement::none;
}

constexpr bool foldsIntoLeadingCluster(TarrowModuleSwitcherPlacement placement)
{
    return placement == TarrowModuleSwitcherPlacement::leadingCluster;
}
