#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "OrvaneCore/SummaryPromptPreferences.h"
#include "OrvaneCore/TranslationPromptPreferences.h"

#include <nlohmann/json_fwd.hpp>

#include <variant>

// The preferences that went into a prompt, one case per action. The case is the only
// source of a result's action.
struct OrvanePromptPreferences {
    std::variant<SummaryPromptPreferences, TranslationPromptPreferences> value;

    OrvaneAction action() const
    {
        return std::holds_alternative<SummaryPromptPreferences>(value) ? OrvaneAction::summarize
                                                                       : OrvaneAction::translate;
    }

    // Tagged by "action", with exactly one of "summary" and "translation".
    nlohmann::json toJson() const;
    static OrvanePromptPreferences fromJson(const nlohmann::json& object);

    bool operator==(const OrvanePromptPreferences&) const = default;
};
