#pragma once

#include "Plugins/Core/OrvanePluginState.h"

// The badges beside a plug-in's name, in the Plugins page's list and at the head of its own page.
struct PluginStateBadge {
    // "Configured", "Needs attention" or "Set up".
    static const char* stateText(const OrvanePluginState& state);
    // "Auto-save on" while configured, else "Auto-save paused".
    static const char* automaticSaveText(const OrvanePluginState& state);
};
