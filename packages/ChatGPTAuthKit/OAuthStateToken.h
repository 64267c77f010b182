#pragma once

#include <cstddef>
#include <string>

// The state value that ties a sign-in callback to its attempt.
struct OAuthStateToken {
    OAuthStateToken() = delete;

    // `byteCount` bytes from the system's secure random generator as lower-case
    // hexadecimal, two digits a byte: 32 bytes give 64 characters.
    static std::string generate(std::size_t byteCount);
};
