#pragma once

#include <sodium.h>

// The functions of libsodium that update signatures are checked with. The library is loaded
// when the first downloaded update is checked rather than when the program starts: most
// sessions never download one. Thread-safe.
struct SodiumLibrary {
    // libsodium, loaded and initialised at the first call; null when it cannot be (a signature
    // then never verifies).
    static const SodiumLibrary* load();

    decltype(&::sodium_memcmp) sodium_memcmp = nullptr;
    decltype(&::crypto_core_ed25519_scalar_reduce) crypto_core_ed25519_scalar_reduce = nullptr;
    decltype(&::crypto_core_ed25519_is_valid_point) crypto_core_ed25519_is_valid_point = nullptr;
    decltype(&::crypto_core_ed25519_add) crypto_core_ed25519_add = nullptr;
    decltype(&::crypto_hash_sha512_init) crypto_hash_sha512_init = nullptr;
    decltype(&::crypto_hash_sha512_update) crypto_hash_sha512_update = nullptr;
    decltype(&::crypto_hash_sha512_final) crypto_hash_sha512_final = nullptr;
    decltype(&::crypto_scalarmult_ed25519_base_noclamp) crypto_scalarmult_ed25519_base_noclamp = nullptr;
    decltype(&::crypto_scalarmult_ed25519_noclamp) crypto_scalarmult_ed25519_noclamp = nullptr;
};
