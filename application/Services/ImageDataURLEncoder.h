#pragma once

#include "Services/PreparedImagePayload.h"

#include <string>

// Turns a PNG or JPEG payload into a data URL ("data:image/png;base64,…", padded Base64
// without line breaks); any other type throws ImagePayloadPreparationError::encodingFailed.
struct ImageDataURLEncoder {
    ImageDataURLEncoder() = delete;
    static std::string encode(const PreparedImagePayload& payload);
};
