#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One offered release of the update feed: its versions, texts and the signed file.
struct AppcastItem {
    // The machine version, compared with the running build's.
    std::string version;
    // The version shown to people; the feed gives `version` when it names none.
    std::string displayVersion;
    std::optional<std::string> title;
    std::optional<std::string> itemDescription;
    std::string enclosureURL;
    std::int64_t enclosureLength = 0;
    // The file's Ed25519 signature, 64 bytes.
    std::string signature;

    bool operator==(const AppcastItem&) const = default;
};
