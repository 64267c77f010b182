#pragma once

#include <string>

// Where updates come from and the key their files are signed with (Ed25519, base64).
struct UpdateConfiguration {
    std::string feedURL;
    std::string publicKey;

    // What this build was configured with (ORVANE_UPDATE_FEED_URL and
    // ORVANE_UPDATE_PUBLIC_KEY); both empty unless the build sets them.
    static UpdateConfiguration buildSettings();

    bool operator==(const UpdateConfiguration&) const = default;
};
