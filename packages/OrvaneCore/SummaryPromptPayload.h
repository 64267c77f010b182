#pragma once

#include "OrvaneCore/PromptSource.h"
#include "OrvaneCore/SummaryPromptLength.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// What a summary prompt sends as its input: the task, the person's preferences and the source.
struct SummaryPromptPayload {
    struct Preferences {
        SummaryPromptLength length = SummaryPromptLength::short_;
        // "source" or an output language's prompt name, unchanged.
        std::string language;
        // Trimmed; absent when nothing is left.
        std::optional<std::string> additionalInstructions;

        // Members "additional_instructions" (only when present), "language", "length".
        nlohmann::json toJson() const;

        bool operator==(const Preferences&) const = default;
    };

    std::string task = "summarize";
    Preferences userPreferences;
    PromptSource source;

    // Members "source", "task", "user_preferences".
    nlohmann::json toJson() const;

    bool operator==(const SummaryPromptPayload&) const = default;
};
