#pragma once

#include "OrvaneCore/OrvaneGenerationMetadata.h"
#include "Support/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// One generated result. Its action is the action of its prompt preferences.
struct OrvaneOutput {
    std::string text;
    OrvaneGenerationMetadata generationMetadata;
    Date generatedAt;

    OrvaneAction action() const { return generationMetadata.promptPreferences.action(); }

    nlohmann::json toJson() const;
    static OrvaneOutput fromJson(const nlohmann::json& object);

    bool operator==(const OrvaneOutput&) const = default;
};
