/*
 * Holds the update signature check against libsodium: signatures libsodium makes over random files
 * must be accepted, and a single changed bit in the signature, the key or the file must get them
 * refused. One key pair and one file path serve the whole test, with the file rewritten for each
 * size. The last part builds a signature with an out-of-range S and then asks about a file that
 * does not exist.
 */
#include "TemporaryFolder.h"
#include "linux/updates/UpdateSignatureVerifier.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string sign(const std::string& message, const unsigned char* secretKey)
{
    // A detached signature always has crypto_sign_BYTES bytes, so the length output is not asked
    // for.
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secretKey);
    return signature;
}

} // namespace

// Agrees with libsodium's own check, also across the hashing windows.
TEST(UpdateSignatureVerifier, AgreesWithLibsodiumOnGoodAndTamperedSignatures)
{
    // sodium_init gives 0 the first time, 1 when it was already done and -1 on failure, so 1 must
    // pass as well.
    ASSERT_GE(sodium_init(), 0);
    unsigned char publicKeyBytes[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKeyBytes, secretKey);
    const std::string publicKey(reinterpret_cast<const char*>(publicKeyBytes), sizeof publicKeyBytes);
    TemporaryFolder folder;
    const auto file = folder / "update.bin";

    // The sizes cover an empty file, a single byte, and 8,388,611 bytes, an odd length that cannot
    // end on the edge of an even-sized window.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8 * 1024 * 1024 + 3}}) {
        SCOPED_TRACE(size);
        std::string message(size, '\0');
        randombytes_buf(message.data(), message.size());
        // The stream is a temporary that closes at the end of the statement, so the whole message
        // is in the file before it is verified.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << message;
        const std::string signature = sign(message, secretKey);
        EXPECT_TRUE(UpdateSignatureVerifier::verify(file, signature, publicKey));

        // Bytes 0 and 31 are the ends of the signature's first half, R; bytes 32 and 63 are the
        // ends of its second half, S.
        for (const std::size_t flipped : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{63}}) {
            std::string tampered = signature;
            tampered[flipped] ^= 0x01;
            EXPECT_FALSE(UpdateSignatureVerifier::verify(file, tampered, publicKey)) << "signature byte " << flipped;
        }
        std::string otherKey = publicKey;
        otherKey[5] ^= 0x40;
        EXPECT_FALSE(UpdateSignatureVerifier::verify(file, signature, otherKey));
        // An empty message has no last byte to change, and size - 1 would wrap around.
        if (size > 0) {
            message[size - 1] ^= 0x01;
            std::ofstream(file, std::ios::binary | std::ios::trunc) << message;
            EXPECT_FALSE(UpdateSignatureVerifier::verify(file, signature, publicKey));
        }
    }
    // S pushed past the group order (S + L) is refused, as libsodium refuses it.
    const std::string message = "release";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << message;
    std::string malleable = sign(message, secretKey);
    static const unsigned char order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    // Adds L to S in place, lowest byte first, leaving R alone. If S began with 0x20, then 0x20 +
    // 0xed = 0x10d would store 0x0d and carry 1 into the next byte. S is below L, so the sum still
    // fits in 32 bytes.
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        const unsigned sum = static_cast<unsigned char>(malleable[32 + i]) + order[i] + carry;
        malleable[32 + i] = static_cast<char>(sum & 0xff);
        carry = sum >> 8;
    }
    // A result other than 0 means refused. This confirms the reference's verdict before the
    // verifier is held to it.
    EXPECT_NE(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(malleable.data()),
                                          reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                          publicKeyBytes),
              0);
    EXPECT_FALSE(UpdateSignatureVerifier::verify(file, malleable, publicKey));
    // A file that cannot be read must give false; an exception would fail the test.
    EXPECT_FALSE(UpdateSignatureVerifier::verify(folder / "missing.bin", malleable, publicKey));
}
