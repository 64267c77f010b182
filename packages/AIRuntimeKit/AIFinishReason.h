#pragma once

#include <optional>
#include <string>
#include <string_view>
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

    // The reason of an answer the provider cut short, from the provider's own word: a length
    // limit ("length", "max_tokens", "max_output_tokens", "model_context_window_exceeded") or a
    // filter or refusal ("content_filter", "refusal"). None for every other word.
    static std::optional<AIFinishReason> cutShort(std::string_view providerReason)
    {
        if (providerReason == "length" || providerReason == "max_tokens" || providerReason == "max_output_tokens"
            || providerReason == "model_context_window_exceeded") {
            return AIFinishReason{Length{}};
        }
        if (providerReason == "content_filter" || providerReason == "refusal") {
            return AIFinishReason{ContentFilter{}};
        }
        return std::nullopt;
    }

    bool operator==(const AIFinishReason&) const = default;
};
