#pragma once

#include "DoubleCopyKit/CopySourceApplication.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// The application a prompt's source came from, as the model reads it. Every member is
// optional and left out of the payload when absent.
struct PromptSourceApplication {
    std::optional<std::string> name;
    std::optional<std::string> bundleIdentifier;
    // The raw value of the copy's resolution.
    std::optional<std::string> resolution;

    // No application gives the empty record. Otherwise the name is the localized name,
    // else the bundle identifier, else "Unknown application"; an empty name stays empty.
    static PromptSourceApplication from(const std::optional<CopySourceApplication>& application);

    // Members "bundle_identifier", "name", "resolution", each only when present.
    nlohmann::json toJson() const;

    bool operator==(const PromptSourceApplication&) const = default;
};
