#pragma once

#include "Support/RawValue.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The application a copy came from, and how that was decided.
struct CopySourceApplication {
    enum class Resolution {
        explicitPasteboardMetadata, // the copying application named itself on the clipboard
        inferredFrontmost,          // taken to be the active application
        universalClipboard,         // the copy arrived from another device
    };

    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    Resolution resolution = Resolution::inferredFrontmost;

    // The name to show: the localized name, else the identifier, else "Unknown application".
    std::string displayName() const;

    // Stored inside every history file: "bundleIdentifier" and "localizedName" only
    // when present, "resolution" always. fromJson throws JsonDecodingError.
    nlohmann::json toJson() const;
    static CopySourceApplication fromJson(const nlohmann::json& object);

    bool operator==(const CopySourceApplication&) const = default;
};

template <>
struct EnumCases<CopySourceApplication::Resolution> {
    static constexpr std::array values{CopySourceApplication::Resolution::explicitPasteboardMetadata,
                                       CopySourceApplication::Resolution::inferredFrontmost,
                                       CopySourceApplication::Resolution::universalClipboard};
};

constexpr std::string_view rawValue(CopySourceApplication::Resolution resolution)
{
    switch (resolution) {
    case CopySourceApplication::Resolution::explicitPasteboardMetadata: return "explicitPasteboardMetadata";
    case CopySourceApplication::Resolution::inferredFrontmost: return "inferredFrontmost";
    case CopySourceApplication::Resolution::universalClipboard: return "universalClipboard";
    }
    return {};
}
