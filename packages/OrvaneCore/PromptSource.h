#pragma once

#include "DoubleCopyKit/CopiedContentType.h"
#include "DoubleCopyKit/CopyMetadata.h"
#include "OrvaneCore/PromptSourceApplication.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

// The "source" member of every prompt payload: the text to work on and how it was copied.
struct PromptSource {
    // Exactly as the caller passed it: neither trimmed nor shortened.
    std::string text;
    // "text", "link" or "image".
    std::string contentType;
    PromptSourceApplication application;

    static PromptSource from(std::string_view sourceText, const CopyMetadata& metadata);

    // Phone numbers and email addresses reach the model as plain text.
    static std::string_view payloadContentType(CopiedContentType type);

    // Members "application" (always, an empty object when nothing is known),
    // "content_type" and "text".
    nlohmann::json toJson() const;

    bool operator==(const PromptSource&) const = default;
};
