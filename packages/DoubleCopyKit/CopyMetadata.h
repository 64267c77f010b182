#pragma once

#include "DoubleCopyKit/CopiedContentClassifier.h"
#include "DoubleCopyKit/CopiedContentType.h"
#include "DoubleCopyKit/CopySourceApplication.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>
#include <utility>

// What is known about one copy: where it came from and what kind of content it is.
struct CopyMetadata {
    std::optional<CopySourceApplication> sourceApplication;
    CopiedContentType contentType = CopiedContentType::text;

    // The metadata of copied text: its classified content type and the given source.
    static CopyMetadata detecting(std::string_view text, std::optional<CopySourceApplication> sourceApplication)
    {
        return CopyMetadata{.sourceApplication = std::move(sourceApplication),
                            .contentType = CopiedContentClassifier::classify(text)};
    }

    // Stored inside every history file: "contentType" always, "sourceApplication" only
    // when present. fromJson throws JsonDecodingError.
    nlohmann::json toJson() const;
    static CopyMetadata fromJson(const nlohmann::json& object);

    bool operator==(const CopyMetadata&) const = default;
};
