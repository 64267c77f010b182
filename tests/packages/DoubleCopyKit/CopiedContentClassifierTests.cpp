/*
 * Pins how copied text is sorted into e-mail address, link, phone number or plain text. Tables of
 * text and expected type go through one helper that classifies each row. The remaining tests check
 * that metadata detection gives the same kind of verdict and passes the source through, and that
 * the fingerprint hashes the bytes untouched, although classification ignores surrounding
 * whitespace.
 */
#include "DoubleCopyKit/CopiedContentClassifier.h"
#include "DoubleCopyKit/CopiedTextFingerprint.h"
#include "DoubleCopyKit/CopyMetadata.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The view points at a string literal in the tables below, so it outlives the temporary list that
// holds the row.
struct Case {
    std::string_view text;
    CopiedContentType expected;
};

// The trace carries the row's text, so a failure in a long table names its input, and EXPECT_EQ
// lets the remaining rows run.
void expectClassified(std::initializer_list<Case> cases)
{
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.text));
        EXPECT_EQ(CopiedContentClassifier::classify(testCase.text), testCase.expected);
    }
}

constexpr auto asText = CopiedContentType::text;
constexpr auto asLink = CopiedContentType::link;
constexpr auto asPhoneNumber = CopiedContentType::phoneNumber;
constexpr auto asEmail = CopiedContentType::email;

} // namespace

TEST(CopiedContentClassifier, RecognisesEmailAddresses)
{
    // Padding is dropped before matching, including the no-break space U+00A0 and the ideographic
    // space U+3000, but a space inside rules the address out. The domain needs a dot, and its
    // labels may not start or end with a hyphen.
    expectClassified({
        {"someone@example.com", asEmail},
        {"  someone@example.com \t", asEmail},
        {"\u00a0someone@example.com\u3000", asEmail},
        {"First.Last+tag@Mail.Example.CO.UK", asEmail},
        {"o'brien!#$%&*/=?^_`{|}~-@example.org", asEmail},
        {"someone@localhost", asText},
        {"someone@-example.com", asText},
        {"someone@example-.com", asText},
        {"some one@example.com", asText},
        {"@example.com", asText},
        {"someone@@example.com", asText},
        // Fits the link expression too; e-mail is tried first.
        {"www.someone@example.com", asEmail},
    });
}

TEST(CopiedContentClassifier, RecognisesLinks)
{
    expectClassified({
        {"https://example.com/a?b=c#d", asLink},
        {"HTTP://EXAMPLE.COM", asLink},
        {"www.example.com", asLink},
        {"www.x", asLink},
        {"example.com", asLink},
        {"docs.example.co.uk/path/to?query=1&x=y", asLink},
        {"example.com#top", asLink},
        {"\nhttps://example.com\n", asLink},
        {"https://example.com/a b", asText},
        {"https://example.com/a\u00a0b", asText},
        {"https://example.com/a\u3000b", asText},
        {"https://", asText},
        {"ftp://example.com", asText},
        {"example.c", asText},
        {"example.c0m", asText},
        {"-example.com", asText},
        {"example.com path", asText},
        {"example", asText},
    });
}

TEST(CopiedContentClassifier, RecognisesPhoneNumbersBySeparatorsAndDigitCount)
{
    // Digits alone count toward the range of 7 to 15: +1 (555) 123-4567 has 11. A slash is no
    // separator, and a trailing hyphen spoils the match.
    expectClassified({
        {"+1 (555) 123-4567", asPhoneNumber},
        {"+44 (20) 7946-0958", asPhoneNumber},
        {"(0123) 456 789", asPhoneNumber},
        {"030.1234.5678", asPhoneNumber},
        {"555\t123\t4567", asPhoneNumber},
        {"1234567", asPhoneNumber},         // 7 digits
        {"123456789012345", asPhoneNumber}, // 15 digits
        {"123456", asText},
        {"12345", asText},
        {"1234567890123456", asText}, // 16 digits
        {"(555)", asText},
        {"+1 555 123 4567 ext", asText},
        {"555-123-4567-", asText},
        {"++1 555 123 4567", asText},
        {"555/123/4567", asText},
        {"\uff11\uff12\uff13\uff14\uff15\uff16\uff17", asText}, // full-width digits
    });
}

TEST(CopiedContentClassifier, MultiLineAndBlankTextIsPlainText)
{
    // Line breaks at the ends are trimmed, but one in the middle makes the whole text plain.
    // Without that rule the digits around U+2029 would total 11 and pass as a phone number.
    expectClassified({
        {"", asText},
        {" \t\n\r\n\u2028", asText},
        {"someone@example.com\n", asEmail},
        {"\r\nsomeone@example.com\r\n", asEmail},
        {"someone@example.com\nmore", asText},
        {"someone@example.com\rmore", asText},
        {"someone@example.com\r\nmore", asText},
        {"someone@example.com\vmore", asText},
        {"someone@example.com\fmore", asText},
        {"https://example.com\u0085more", asText},
        {"https://example.com\u2028more", asText},
        {"1234567\u20298901", asText},
        {"just some words", asText},
    });
}

TEST(CopyMetadata, DetectingClassifiesTheTextAndKeepsTheSource)
{
    const CopySourceApplication source{.bundleIdentifier = "org.example.Browser", .localizedName = "Browser"};
    EXPECT_EQ(CopyMetadata::detecting(" https://example.com ", source),
              (CopyMetadata{.sourceApplication = source, .contentType = CopiedContentType::link}));
    EXPECT_EQ(CopyMetadata::detecting("plain words", std::nullopt),
              CopyMetadata{.contentType = CopiedContentType::text});
}

TEST(CopiedTextFingerprint, IsTheSha256OfTheBytesAsCopied)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const auto& [input, digest] : cases) {
        SCOPED_TRACE(std::string(input));
        EXPECT_EQ(CopiedTextFingerprint::make(input), digest);
    }
    EXPECT_NE(CopiedTextFingerprint::make(" abc"), CopiedTextFingerprint::make("abc"));
    // The explicit length keeps the zero byte and the b after it; a view made from the plain
    // literal would stop at the zero and equal "a".
    EXPECT_NE(CopiedTextFingerprint::make(std::string_view("a\0b", 3)), CopiedTextFingerprint::make("a"));
}
