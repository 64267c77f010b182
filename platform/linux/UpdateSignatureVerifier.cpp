/*
 * Checks a file's detached Ed25519 signature with libsodium, mapping the file into memory instead
 * of reading it into a buffer. Every failure along the way gives false.
 */
#include "linux/UpdateSignatureVerifier.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool UpdateSignatureVerifier::verify(const std::filesystem::path& file, std::string_view signature,
                                     std::string_view publicKey)
{
    // libsodium takes bare pointers and reads 64 signature bytes and 32 key bytes, so the lengths
    // must be exact.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0) {
        return false;
    }
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    bool valid = false;
    // Asks the open descriptor, not the path, so the answer concerns the very file that gets
    // mapped.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto size = static_cast<std::size_t>(status.st_size);
        const auto* signatureBytes = reinterpret_cast<const unsigned char*>(signature.data());
        const auto* keyBytes = reinterpret_cast<const unsigned char*>(publicKey.data());
        // mmap rejects a length of zero, so an empty file is verified as an empty message.
        if (size == 0) {
            static const unsigned char empty = 0;
            valid = crypto_sign_verify_detached(signatureBytes, &empty, 0, keyBytes) == 0;
        } else if (void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0); mapped != MAP_FAILED) {
            ::madvise(mapped, size, MADV_SEQUENTIAL);
            valid = crypto_sign_verify_detached(signatureBytes, static_cast<const unsigned char*>(mapped), size, keyBytes)
                == 0;
            ::munmap(mapped, size);
        }
    }
    ::close(descriptor);
    return valid;
}
