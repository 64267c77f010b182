#pragma once

#include <cstdint>

// When a clipboard publication was made, in milliseconds on the window system's own
// clock, which wraps at 32 bits: the time its owner gave for taking the clipboard
// (toolkits give that of the key press that copied), and the time the change of owner
// was announced.
struct PublicationInputTimes {
    std::uint32_t copiedAt = 0;
    std::uint32_t announcedAt = 0;

    bool operator==(const PublicationInputTimes&) const = default;
};
