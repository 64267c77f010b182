#pragma once

#include "OrvaneCore/SummaryPromptLength.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// The person's summary preferences as they go into a prompt, stored unchanged.
struct SummaryPromptPreferences {
    SummaryPromptLength length = SummaryPromptLength::short_;
    // "source" (the language of the source) or an output language's prompt name.
    std::string language;
    std::string additionalInstructions;

    nlohmann::json toJson() const;
    static SummaryPromptPreferences fromJson(const nlohmann::json& object);

    bool operator==(const SummaryPromptPreferences&) const = default;
};
