#pragma once

#include "Support/Clock.h"

#include <chrono>
#include <cstddef>

// How long the owner of a copy has to hand its content over, and how much of it is taken:
// the owner must answer within `reply`, and again within `reply` of every piece it sends,
// but the whole read ends after `read`; no more than `bytes` are kept of one. The defaults
// are the clipboards' own; tests give smaller ones.
struct ClipboardReadLimits {
    Clock::Duration reply = std::chrono::milliseconds(500);
    Clock::Duration read = std::chrono::seconds(3);
    // One byte past the largest copy any reader takes (an image of 64 MiB), so that a
    // reader can tell a larger copy from one it accepts.
    std::size_t bytes = 64 * 1024 * 1024 + 1;
};
