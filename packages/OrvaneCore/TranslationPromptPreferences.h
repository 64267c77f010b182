#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// The person's translation preferences as they go into a prompt, stored unchanged.
struct TranslationPromptPreferences {
    // An output language's prompt name.
    std::string targetLanguage;

    nlohmann::json toJson() const;
    static TranslationPromptPreferences fromJson(const nlohmann::json& object);

    bool operator==(const TranslationPromptPreferences&) const = default;
};
