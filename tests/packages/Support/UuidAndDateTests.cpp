/*
 * Checks the conversion of identifiers between 16 raw bytes and hyphenated text, their use as hash
 * keys, and the conversion of dates between epochs and units. A fixed sample ties the byte and
 * text forms together, so parsing and printing are each checked against known data as well as
 * against each other. Random identifiers and the current time have no fixed answer and are checked
 * by their bit layout and by a plausible range.
 */
#include "Support/Date.h"
#include "Support/Uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// Bytes stand in the order in which their digits are printed, with no swapping within groups: 12
// 3e 45 67 begins the text as "123e4567".
constexpr Uuid::Bytes sampleBytes{0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3,
                                  0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};

} // namespace

TEST(Uuid, ParseAcceptsCanonicalTextInAnyLetterCase)
{
    for (std::string_view text : {"123e4567-e89b-12d3-a456-426614174000", "123E4567-E89B-12D3-A456-426614174000",
                                  "123e4567-E89b-12D3-a456-426614174000"}) {
        SCOPED_TRACE(text);
        const auto parsed = Uuid::parse(text);
        // ASSERT ends the test here, since the next line would dereference an empty optional.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->bytes(), sampleBytes);
    }
}

TEST(Uuid, ParseRejectsAnythingButTheCanonicalForm)
{
    // The canonical form has 36 characters with hyphens at indexes 8, 13, 18 and 23 and hex digits
    // elsewhere. Several rows keep that length and break one position only, so a length check
    // alone would not reject them. The space and plus rows catch number parsers that skip blanks
    // or accept a sign.
    for (std::string_view text : {
             "",
             "123e4567-e89b-12d3-a456-42661417400",   // one digit short
             "123e4567-e89b-12d3-a456-4266141740000", // one digit long
             "123e4567e89b12d3a456426614174000",      // no hyphens
             "123e4567e-89b-12d3-a456-426614174000",  // hyphen one place late
             "123e456-7e89b-12d3-a456-426614174000",  // hyphen one place early
             "123e4567-e89b-12d3-a456_426614174000",  // another separator
             "123e4567-e89b-12d3-a456-4266141740-0",  // hyphen among the last group
             "123e4567-e89b-12d3-a456-42661417400g",  // not hexadecimal
             "123e4567-e89b-12d3-a456-42661417400 ",
             " 23e4567-e89b-12d3-a456-426614174000",
             "+23e4567-e89b-12d3-a456-426614174000",
             "{123e4567-e89b-12d3-a456-426614174000}", // braces
             "{23e4567-e89b-12d3-a456-42661417400}",   // braces at the right length
             "urn:uuid:123e4567-e89b-12d3-a456-4266",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Uuid::parse(text).has_value());
    }
}

TEST(Uuid, TextRoundTripsInBothCases)
{
    const Uuid uuid(sampleBytes);
    EXPECT_EQ(uuid.uppercaseString(), "123E4567-E89B-12D3-A456-426614174000");
    EXPECT_EQ(uuid.lowercaseString(), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(Uuid::parse(uuid.uppercaseString()), uuid);
    EXPECT_EQ(Uuid::parse(uuid.lowercaseString()), uuid);

    // Alternating extremes show that a zero byte still prints as two digits and that FF is not
    // treated as a negative number.
    const Uuid extremes(Uuid::Bytes{0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0});
    EXPECT_EQ(extremes.lowercaseString(), "ff00ff00-ff00-ff00-ff00-ff00ff00ff00");
    EXPECT_EQ(Uuid::parse(extremes.uppercaseString()), extremes);
}

TEST(Uuid, RandomGivesDistinctVersionFourIdentifiers)
{
    std::unordered_set<Uuid> seen;
    for (int index = 0; index < 200; ++index) {
        const Uuid uuid = Uuid::random();
        // The high half of byte 6 carries the version, 4.
        EXPECT_EQ(uuid.bytes()[6] >> 4, 0x4);
        // The top two bits of byte 8 must be 10, which limits the byte to the range 80 to BF.
        EXPECT_EQ(uuid.bytes()[8] & 0xc0, 0x80);
        const std::string text = uuid.lowercaseString();
        // Counting hyphens, byte 6 starts at text index 8 + 1 + 4 + 1 = 14 and byte 8 at index 19,
        // where the range above allows only 8, 9, a or b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;
        EXPECT_TRUE(seen.insert(uuid).second) << "repeated " << text;
    }
}

TEST(Uuid, WorksAsAnUnorderedSetKey)
{
    const Uuid first(sampleBytes);
    Uuid::Bytes otherBytes = sampleBytes;
    // Flips the lowest bit of the last byte, the smallest possible difference, so equality has to
    // look at all 16 bytes.
    otherBytes[15] ^= 1;
    const Uuid second(otherBytes);

    // The third element equals the first although it was parsed from uppercase text: letter case
    // is not part of the value, so the set keeps two.
    std::unordered_set<Uuid> set{first, second, *Uuid::parse(first.uppercaseString())};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(*Uuid::parse("123E4567-E89B-12D3-A456-426614174000")));
    EXPECT_EQ(std::hash<Uuid>{}(first), std::hash<Uuid>{}(Uuid(sampleBytes)));
    EXPECT_NE(first, second);
    EXPECT_NE(Uuid(), first);
}

TEST(Date, MillisecondsAndReferenceDateConversions)
{
    // Parts of a second survive the division by 1000: the trailing 123 milliseconds become .123.
    // The comparison allows the tiny rounding of doubles.
    EXPECT_DOUBLE_EQ(Date::fromMillisecondsSince1970(1'700'000'000'123.0).secondsSince1970, 1'700'000'000.123);
    EXPECT_DOUBLE_EQ(Date{1'700'000'000.5}.millisecondsSince1970(), 1'700'000'000'500.0);

    // 2001-01-01T00:00:00Z is 978307200 seconds after 1970.
    EXPECT_DOUBLE_EQ(Date::fromSecondsSinceReferenceDate(0).secondsSince1970, 978'307'200.0);
    EXPECT_DOUBLE_EQ(Date::fromSecondsSinceReferenceDate(-978'307'200.0).secondsSince1970, 0.0);
    // 1,000,000,000 - 978,307,200 = 21,692,800; going to the reference date subtracts the offset
    // and coming back adds it.
    EXPECT_DOUBLE_EQ(Date{1'000'000'000.0}.secondsSinceReferenceDate(), 21'692'800.0);
    EXPECT_DOUBLE_EQ(Date::fromSecondsSinceReferenceDate(12.25).secondsSinceReferenceDate(), 12.25);

    EXPECT_LT(Date{1.0}, Date{1.0}.addingSeconds(0.5));
    EXPECT_EQ(Date{1.0}.addingSeconds(-1), Date{0.0});
}

TEST(Date, NowIsTheCurrentRealTime)
{
    const Date now = Date::now();
    // After 2023-11-14 and before 2100: catches a wrong epoch or unit.
    EXPECT_GT(now.secondsSince1970, 1'700'000'000.0);
    EXPECT_LT(now.secondsSince1970, 4'102'444'800.0);
}
