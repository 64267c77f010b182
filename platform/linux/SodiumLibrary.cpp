/*
 * Binds libsodium at run time into a table of function pointers, which load fills on its first
 * call and hands out from then on. Callers get either the complete table or null.
 */
#include "linux/SodiumLibrary.h"

#include "Support/DynamicLibrary.h"

#include <mutex>
#include <string>

namespace {

#define ORVANE_FIND_SODIUM_FUNCTION(name) library.find(#name, functions.name, failure)

// Stops at the first missing symbol and may leave the table half filled, so load publishes it only
// on success.
bool findAll(const DynamicLibrary& library, SodiumLibrary& functions, std::string& failure)
{
    return ORVANE_FIND_SODIUM_FUNCTION(sodium_memcmp) && ORVANE_FIND_SODIUM_FUNCTION(crypto_core_ed25519_scalar_reduce)
        && ORVANE_FIND_SODIUM_FUNCTION(crypto_core_ed25519_is_valid_point)
        && ORVANE_FIND_SODIUM_FUNCTION(crypto_core_ed25519_add) && ORVANE_FIND_SODIUM_FUNCTION(crypto_hash_sha512_init)
        && ORVANE_FIND_SODIUM_FUNCTION(crypto_hash_sha512_update) && ORVANE_FIND_SODIUM_FUNCTION(crypto_hash_sha512_final)
        && ORVANE_FIND_SODIUM_FUNCTION(crypto_scalarmult_ed25519_base_noclamp)
        && ORVANE_FIND_SODIUM_FUNCTION(crypto_scalarmult_ed25519_noclamp);
}

#undef ORVANE_FIND_SODIUM_FUNCTION

} // namespace

const SodiumLibrary* SodiumLibrary::load()
{
    static SodiumLibrary functions;
    static const SodiumLibrary* found = nullptr;
    static std::once_flag once;
    // Concurrent first callers wait here for the one attempt; a failure is kept as well and not
    // retried.
    std::call_once(once, [] {
        std::string failure;
        const std::optional<DynamicLibrary> library = DynamicLibrary::open(ORVANE_SODIUM_SONAME, failure);
        int (*initialise)() = nullptr;
        // sodium_init must succeed before other calls; it returns 1 when already initialised,
        // hence the test for >= 0.
        if (library && library->find("sodium_init", initialise, failure) && initialise() >= 0
            && findAll(*library, functions, failure)) {
            found = &functions;
        }
    });
    return found;
}
