#pragma once

#include <filesystem>
#include <string_view>

// Checks a downloaded update against its Ed25519 signature (libsodium). Blocking: run
// it off the main thread.
class UpdateSignatureVerifier {
public:
    // Whether `signature` (64 bytes) is the Ed25519 signature of the whole file by
    // `publicKey` (32 bytes). The file is mapped and hashed a window at a time, never
    // resident whole; one that cannot be opened or mapped counts as not signed.
    static bool verify(const std::filesystem::path& file, std::string_view signature, std::string_view publicKey);
};
