#pragma once

#include "DoubleCopyKit/CopiedContentType.h"
#include "DoubleCopyKit/CopySourceApplication.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

// What is known about one copy: where it came from and what kind of content it is.
struct CopyMetadata {
    std::optional<CopySourceApplication> sourceApplication;
    CopiedContentType contentType = CopiedContentType::text;

    // Stored inside every history file: "contentType" always, "sourceApplication" only
    // when present. fromJson throws JsonDecodingError.
    nlohmann::json toJson() const;
    static CopyMetadata fromJson(const nlohmann::json& object);

    bool operator==(const CopyMetadata&) const = default;
};
