/*
 * Runs the form encoder over single values and whole bodies and compares the exact output:
 * letters, marks, digits and - . _ ~ stay as they are, while other characters become uppercase
 * percent escapes of their UTF-8 bytes.
 */
#include "ChatGPTAuthKit/FormURLEncoding.h"

#include <gtest/gtest.h>

TEST(FormURLEncoding, KeepsLettersMarksDigitsAndFourSymbolsAndSortsThePairs)
{
    const struct {
        std::string value;
        std::string encoded;
    } cases[] = {
        {"http://localhost:1455/auth/callback", "http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"a b+c", "a%20b%2Bc"},
        {"&=%?#", "%26%3D%25%3F%23"},
        {"\xC3\xA9t\xC3\xA9 \xD9\xA3 e\xCC\x81",
         "\xC3\xA9t\xC3\xA9%20\xD9\xA3%20e\xCC\x81"},              // letters, an Arabic digit, a combining mark
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "%E2%82%AC%F0%9F%98%80"}, // symbols
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formURLEncoded({{"v", c.value}}), "v=" + c.encoded);
    }
    EXPECT_EQ(formURLEncoded({{"grant_type", "x"}, {"client_id", "y"}, {"code_verifier", "z"}, {"code", "w"}}),
              "client_id=y&code=w&code_verifier=z&grant_type=x");
    // The order is that of the joined pairs, not of the keys alone: '%' (0x25) sorts below '='
    // (0x3D), so a%20b=1 precedes a=2.
    EXPECT_EQ(formURLEncoded({{"a b", "1"}, {"a", "2"}}), "a%20b=1&a=2");
}
