#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One PKCE pair (S256) of a sign-in attempt: the secret verifier and its challenge.
struct PKCEPair {
    // Kept secret until the code exchange.
    std::string verifier;
    // Base64url without padding of the SHA-256 digest of the verifier's bytes.
    std::string challenge;

    PKCEPair() = default;
    // The pair of `verifier` and its challenge.
    explicit PKCEPair(std::string verifier);

    // `byteCount` bytes from the system's secure random generator, base64url without
    // padding: 32 bytes give 43 characters of A-Z, a-z, 0-9, "-" and "_".
    static std::string randomVerifier(std::size_t byteCount);
    // The S256 challenge of a verifier.
    static std::string challengeForVerifier(std::string_view verifier);

    bool operator==(const PKCEPair&) const = default;
};
