#pragma once

#include <cstdint>

// How much of copied or handed-over files the runtime prepares at once: more files than this are
// refused with the preparation's own message, before any is read.
struct PreparedContentLimits {
    static constexpr int files = 12;
    static constexpr std::int64_t textFileBytes = 20'971'520;
    static constexpr std::int64_t characters = 200'000;
};
