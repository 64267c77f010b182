#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the save dialog offers. Content types are MIME type names ("text/plain"); none: any type.
struct TarrowSaveOptions {
    std::vector<std::string> allowedContentTypes;
    // The file name filled in at the start.
    std::optional<std::string> nameFieldStringValue;
    std::optional<std::filesystem::path> directoryURL;
    bool canCreateDirectories = true;
    // The accept button's label.
    std::optional<std::string> prompt;
    // Kept for hosts that set it; the desktop's file dialog has no place for a message.
    std::optional<std::string> message;
    std::optional<std::string> title;

    bool operator==(const TarrowSaveOptions&) const = default;
};
