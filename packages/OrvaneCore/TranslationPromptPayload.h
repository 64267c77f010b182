#pragma once

#include "OrvaneCore/PromptSource.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// What a translation prompt sends as its input: the task, the target language and the source.
struct TranslationPromptPayload {
    struct Preferences {
        // An output language's prompt name, unchanged.
        std::string targetLanguage;

        // The one member "target_language".
        nlohmann::json toJson() const;

        bool operator==(const Preferences&) const = default;
    };

    std::string task = "translate";
    Preferences userPreferences;
    PromptSource source;

    // Members "source", "task", "user_preferences".
    nlohmann::json toJson() const;

    bool operator==(const TranslationPromptPayload&) const = default;
};
