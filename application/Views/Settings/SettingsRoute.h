#pragma once

#include "Domain/AIConnectionOption.h"

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

// A detail page of the settings window, reached by a link from a category page. Equal, and
// hashed, by case and payload.
struct SettingsRoute {
    // The page of one AI connection; its category is AI.
    struct AIConnection {
        AIConnectionOption option;
        bool operator==(const AIConnection&) const = default;
    };

    std::variant<AIConnection> value;

    static SettingsRoute aiConnection(AIConnectionOption option) { return {AIConnection{option}}; }

    // The page's title: the connection's name.
    std::string title() const;

    bool operator==(const SettingsRoute&) const = default;
};

template <>
struct std::hash<SettingsRoute> {
    std::size_t operator()(const SettingsRoute& route) const noexcept
    {
        const std::size_t payload = std::visit(
            [](const auto& page) { return std::hash<int>{}(static_cast<int>(page.option)); }, route.value);
        return route.value.index() * 31 + payload;
    }
};
