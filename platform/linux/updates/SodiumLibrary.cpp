/*
 * Finds libsodium while the program runs and fills a SodiumLibrary with its function pointers.
 * load() passes findAll to LoadedLibrary, and findAll initialises the library before it looks up
 * the functions that the signature check calls.
 */
#include "linux/updates/SodiumLibrary.h"

#include "Support/LoadedLibrary.h"

#include <string>

namespace {

// Takes the symbol's name and the field from one word, so a pointer cannot land in another
// function's field.
#define ORVANE_FIND_SODIUM_FUNCTION(name) library.find(#name, functions.name, failure)

bool findAll(const DynamicLibrary& library, SodiumLibrary& functions, std::string& failure)
{
    int (*initialise)() = nullptr;
    if (!library.find("sodium_init", initialise, failure)) {
        return false;
    }
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    if (initialise() < 0) {
        failure = "libsodium cannot be initialised";
        return false;
    }
    return ORVANE_FIND_SODIUM_FUNCTION(sodium_memcmp) && ORVANE_FIND_SODIUM_FUNCTION(crypto_core_ed25519_scalar_reduce)
           && ORVANE_FIND_SODIUM_FUNCTION(crypto_core_ed25519_is_valid_point)
           && ORVANE_FIND_SODIUM_FUNCTION(crypto_core_ed25519_add)
           && ORVANE_FIND_SODIUM_FUNCTION(crypto_hash_sha512_init)
           && ORVANE_FIND_SODIUM_FUNCTION(crypto_hash_sha512_update)
           && ORVANE_FIND_SODIUM_FUNCTION(crypto_hash_sha512_final)
           && ORVANE_FIND_SODIUM_FUNCTION(crypto_scalarmult_ed25519_base_noclamp)
           && ORVANE_FIND_SODIUM_FUNCTION(crypto_scalarmult_ed25519_noclamp);
}

#undef ORVANE_FIND_SODIUM_FUNCTION

} // namespace

const SodiumLibrary* SodiumLibrary::load()
{
    return LoadedLibrary<SodiumLibrary>::once(ORVANE_SODIUM_SONAME, findAll).found;
}
