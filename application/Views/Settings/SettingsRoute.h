#pragma once

#include "Domain/AIConnectionOption.h"
#include "Plugins/Core/OrvanePluginID.h"

#include <cstddef>
#include <functional>
#include <variant>

// A detail page of the settings window, reached by a link from a category page. Equal, and
// hashed, by case and payload.
struct SettingsRoute {
    // The page of one AI connection; its category is AI.
    struct AIConnection {
        AIConnectionOption option;
        bool operator==(const AIConnection&) const = default;
    };
    // The settings page of one result plug-in; its category is Plugins.
    struct Plugin {
        OrvanePluginID id;
        bool operator==(const Plugin&) const = default;
    };

    std::variant<AIConnection, Plugin> value;

    static SettingsRoute aiConnection(AIConnectionOption option) { return {AIConnection{option}}; }
    static SettingsRoute plugin(OrvanePluginID id) { return {Plugin{id}}; }

    bool operator==(const SettingsRoute&) const = default;
};

template <>
struct std::hash<SettingsRoute> {
    std::size_t operator()(const SettingsRoute& route) const noexcept
    {
        const std::size_t payload = std::visit(
            [](const auto& page) {
                if constexpr (std::is_same_v<std::decay_t<decltype(page)>, SettingsRoute::AIConnection>) {
                    return std::hash<int>{}(static_cast<int>(page.option));
                } else {
                    return std::hash<int>{}(static_cast<int>(page.id));
                }
            },
            route.value);
        return route.value.index() * 31 + payload;
    }
};
