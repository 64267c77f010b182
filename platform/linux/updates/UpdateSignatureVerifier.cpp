#include "linux/updates/UpdateSignatureVerifier.h"

#include "linux/updates/SodiumLibrary.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The file is hashed through its mapping a window at a time, and each window's pages
// are let go once hashed, so a large update never becomes resident all at once.
constexpr std::size_t hashWindow = 8 * 1024 * 1024;

using Bytes32 = std::array<unsigned char, 32>;

// Whether the 32 bytes are a scalar below the group order, as a signature's S must be.
bool isCanonicalScalar(const SodiumLibrary& sodium, const unsigned char* scalar)
{
    unsigned char wide[64] = {};
    std::memcpy(wide, scalar, 32);
    Bytes32 reduced{};
    sodium.crypto_core_ed25519_scalar_reduce(reduced.data(), wide);
    return sodium.sodium_memcmp(reduced.data(), scalar, 32) == 0;
}

bool hashMappedFile(const SodiumLibrary& sodium, crypto_hash_sha512_state& state, int descriptor, std::size_t size)
{
    if (size == 0) {
        return true;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(mapped);
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    for (std::size_t offset = 0; offset < size; offset += hashWindow) {
        const auto length = std::min(hashWindow, size - offset);
        sodium.crypto_hash_sha512_update(&state, bytes + offset, length);
        ::madvise(bytes + offset, length, MADV_DONTNEED);
    }
    ::munmap(mapped, size);
    return true;
}

} // namespace

// Ed25519 as libsodium checks it, with the message hashed in a stream: S below the
// group order, R and the key valid points of the prime-order group, and [S]B = R + [h]A
// with h = SHA-512(R ‖ A ‖ file) reduced.
bool UpdateSignatureVerifier::verify(const std::filesystem::path& file, std::string_view signature,
                                     std::string_view publicKey)
{
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        return false;
    }
    const SodiumLibrary* library = SodiumLibrary::load();
    if (library == nullptr) {
        return false;
    }
    const SodiumLibrary& sodium = *library;
    const auto* r = reinterpret_cast<const unsigned char*>(signature.data());
    const auto* s = r + 32;
    const auto* a = reinterpret_cast<const unsigned char*>(publicKey.data());
    if (!isCanonicalScalar(sodium, s) || sodium.crypto_core_ed25519_is_valid_point(r) != 1
        || sodium.crypto_core_ed25519_is_valid_point(a) != 1) {
        return false;
    }

    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return false;
    }
    crypto_hash_sha512_state state;
    sodium.crypto_hash_sha512_init(&state);
    sodium.crypto_hash_sha512_update(&state, r, 32);
    sodium.crypto_hash_sha512_update(&state, a, 32);
    struct stat status {};
    const bool hashed = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
                        && hashMappedFile(sodium, state, descriptor, static_cast<std::size_t>(status.st_size));
    ::close(descriptor);
    if (!hashed) {
        return false;
    }
    unsigned char digest[crypto_hash_sha512_BYTES];
    sodium.crypto_hash_sha512_final(&state, digest);
    Bytes32 h{};
    sodium.crypto_core_ed25519_scalar_reduce(h.data(), digest);

    Bytes32 sB{};
    Bytes32 hA{};
    Bytes32 expected{};
    if (sodium.crypto_scalarmult_ed25519_base_noclamp(sB.data(), s) != 0
        || sodium.crypto_scalarmult_ed25519_noclamp(hA.data(), h.data(), a) != 0
        || sodium.crypto_core_ed25519_add(expected.data(), r, hA.data()) != 0) {
        return false;
    }
    return sodium.sodium_memcmp(expected.data(), sB.data(), 32) == 0;
}
