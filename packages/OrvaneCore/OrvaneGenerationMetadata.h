#pragma once

#include "OrvaneCore/OrvanePromptPreferences.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

// How one result was (or is to be) generated. The identifiers are plain text: any
// string is kept as it is.
struct OrvaneGenerationMetadata {
    std::string providerIdentifier;
    std::optional<std::string> authMethodIdentifier;
    std::optional<std::string> modelIdentifier;
    std::int64_t promptVersion = 0;
    OrvanePromptPreferences promptPreferences;

    nlohmann::json toJson() const;
    static OrvaneGenerationMetadata fromJson(const nlohmann::json& object);

    bool operator==(const OrvaneGenerationMetadata&) const = default;
};
