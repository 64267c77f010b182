#pragma once

#include <string>

// An image inside a message. The generation pipeline puts a "data:" URL here that
// carries the prepared image itself.
struct AIImageContent {
    // An absolute URL, kept as text exactly as given (a data URL can be megabytes long).
    std::string url;

    bool operator==(const AIImageContent&) const = default;
};
