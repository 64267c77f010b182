#pragma once

#include <string>
#include <variant>

// Why a model stopped answering. `Other` carries the provider's own reason and never
// equals a named case.
struct AIFinishReason {
    struct Other {
        std::string reason;
        bool operator==(const Other&) const = default;
    };
    struct Stop {
        bool operator==(const Stop&) const = default;
    };
    struct Length {
        bool operator==(const Length&) const = default;
    };
    struct ToolCalls {
        bool operator==(const ToolCalls&) const = default;
    };
    struct ContentFilter {
        bool operator==(const ContentFilter&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };

    std::variant<Other, Stop, Length, ToolCalls, ContentFilter, Cancelled> value;

    bool operator==(const AIFinishReason&) const = default;
};
