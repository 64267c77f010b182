#pragma once

#include <string>

// An image ready to go to an AI provider: its encoded bytes and their MIME type.
struct PreparedImagePayload {
    std::string data;
    std::string typeIdentifier;

    bool operator==(const PreparedImagePayload&) const = default;
};
