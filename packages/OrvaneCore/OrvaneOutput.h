#pragma once

#include "OrvaneCore/OrvaneFinishReason.h"
#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "Support/Date.h"
#include "Support/SharedText.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// One generated result. Its action is the action of its prompt preferences.
struct OrvaneOutput {
    SharedText text;
    OrvaneGenerationMetadata generationMetadata;
    Date generatedAt;
    // Stored as "finishReason" only when the answer was cut short; a value a reader does not
    // know is left out, and the document stays readable.
    std::optional<OrvaneFinishReason> finishReason;

    OrvaneAction action() const { return generationMetadata.promptPreferences.action(); }

    nlohmann::json toJson() const;
    static OrvaneOutput fromJson(const nlohmann::json& object);

    // Why an answer ended is no part of what it is: two outputs are equal when text, generation
    // metadata and generation date are.
    bool operator==(const OrvaneOutput& other) const
    {
        return text == other.text && generationMetadata == other.generationMetadata
               && generatedAt == other.generatedAt;
    }
};
