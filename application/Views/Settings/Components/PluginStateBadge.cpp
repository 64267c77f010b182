/*
 * Turns a plug-in's state into badge words, testing for configured first, so Unavailable matters
 * just for a state that is not configured.
 */
#include "Views/Settings/Components/PluginStateBadge.h"

#include <variant>

const char* PluginStateBadge::stateText(const OrvanePluginState& state)
{
    if (state.isConfigured()) {
        return "Configured";
    }
    return std::holds_alternative<OrvanePluginState::Unavailable>(state.value) ? "Needs attention" : "Set up";
}

const char* PluginStateBadge::automaticSaveText(const OrvanePluginState& state)
{
    return state.isConfigured() ? "Auto-save on" : "Auto-save paused";
}
