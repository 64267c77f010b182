#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the open dialog offers. Content types are MIME type names ("image/png"); none: any type.
// The dialog offers files or folders, not both: folders only when files cannot be chosen.
struct TarrowOpenOptions {
    std::vector<std::string> allowedContentTypes;
    bool allowsMultipleSelection = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    std::optional<std::filesystem::path> directoryURL;
    // The accept button's label.
    std::optional<std::string> prompt;
    // Kept for hosts that set it; the desktop's file dialog has no place for a message.
    std::optional<std::string> message;
    std::optional<std::string> title;

    bool operator==(const TarrowOpenOptions&) const = default;
};
