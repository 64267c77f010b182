/*
 * Checks the JSON writing and reading helpers by their exact output text and by the type of the
 * exception they throw. The writing half builds nlohmann values and compares three renderings:
 * compact with sorted keys, indented with sorted keys, and compact in insertion order. The reading
 * half sends JSON text through parseJson and asks the typed readers for single keys, expecting the
 * value or a JsonDecodingError. A small enum with raw names and a case list serves the raw value
 * reader. The tests share no mutable state and can run in any order.
 */
#include "Support/JsonDecodingError.h"
#include "Support/JsonEncodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>

namespace {

// The enumerator blood_orange and its raw text bloodOrange differ, so a reader that matched C++
// spellings instead of raw values would be caught.
enum class Fruit { apple, blood_orange };

constexpr std::string_view rawValue(Fruit fruit)
{
    switch (fruit) {
    case Fruit::apple: return "apple";
    case Fruit::blood_orange: return "bloodOrange";
    }
    // Reached only with a value outside the enumerators, since both cases return above.
    return {};
}

} // namespace

// A template declared outside the unnamed namespace cannot be specialized inside it, so that
// namespace is closed above and opened again below. The specialization has to come before the
// first use of EnumCases<Fruit>, or the primary template would be taken.
template <>
struct EnumCases<Fruit> {
    static constexpr std::array values{Fruit::apple, Fruit::blood_orange};
};

namespace {

nlohmann::json object(std::string_view text)
{
    return parseJson(text);
}

} // namespace

// Writing

TEST(JsonStyle, CompactSortedSortsKeysAtEveryLevelWithoutSpaces)
{
    // Braces whose elements are all pairs starting with a string become objects; {3, 2, 1} becomes
    // an array. Sorting may touch keys alone, so the array has to keep its order.
    const nlohmann::json value = {{"zeta", 1}, {"alpha", {{"y", true}, {"b", nullptr}}}, {"mid", {3, 2, 1}}};
    EXPECT_EQ(compactSortedJson(value), R"({"alpha":{"b":null,"y":true},"mid":[3,2,1],"zeta":1})");
}

TEST(JsonStyle, SlashesAreNotEscapedAndNonAsciiStaysRaw)
{
    const nlohmann::json value = {{"url", "https://example.com/a/b"}, {"text", "caf\u00e9 \u65e5\u672c \U0001F600"}};
    const std::string expected = "{\"text\":\"caf\u00e9 \u65e5\u672c \U0001F600\",\"url\":\"https://example.com/a/b\"}";
    EXPECT_EQ(compactSortedJson(value), expected);
    // The searched texts are a backslash followed by a slash and a backslash followed by u, so
    // neither kind of escape may appear in the indented form.
    EXPECT_EQ(prettySortedJson(value).find("\\/"), std::string::npos);
    EXPECT_EQ(prettySortedJson(value).find("\\u"), std::string::npos);

    // url goes in before text, the reverse of the sorted order expected above.
    nlohmann::ordered_json ordered;
    ordered["url"] = "a/b";
    ordered["text"] = "\u00e9";
    EXPECT_EQ(declarationOrderJson(ordered), "{\"url\":\"a/b\",\"text\":\"\u00e9\"}");
}

TEST(JsonStyle, ControlCharactersAndQuotesAreEscaped)
{
    // The C++ literal holds a real quote, backslash, line feed and tab; the raw string below holds
    // their two-character escapes.
    const nlohmann::json value = {{"k", "a\"b\\c\nd\te"}};
    EXPECT_EQ(compactSortedJson(value), R"({"k":"a\"b\\c\nd\te"})");
}

TEST(JsonStyle, PrettySortedPutsEachMemberOnItsOwnIndentedLine)
{
    const nlohmann::json value = {{"b", {{"inner", 1}}}, {"a", "x"}};
    // Two spaces per level, one space after each colon, and no line feed after the last brace.
    EXPECT_EQ(prettySortedJson(value), "{\n  \"a\": \"x\",\n  \"b\": {\n    \"inner\": 1\n  }\n}");
}

TEST(JsonStyle, DeclarationOrderKeepsInsertionOrderCompact)
{
    nlohmann::ordered_json value;
    value["model"] = "m";
    // The call to array() settles that the single object is wrapped in a list; bare braces around
    // one element may be read as a copy of that element. The inner ordered_json keeps role ahead
    // of content.
    value["messages"] = nlohmann::ordered_json::array({nlohmann::ordered_json{{"role", "user"}, {"content", "hi"}}});
    value["stream"] = true;
    // Added last although it sorts first, so sorted output could not pass.
    value["a"] = 1;
    EXPECT_EQ(declarationOrderJson(value),
              R"({"model":"m","messages":[{"role":"user","content":"hi"}],"stream":true,"a":1})");
}

TEST(JsonStyle, InvalidUtf8ThrowsEncodingErrorInEveryStyle)
{
    // 0xC3 opens a two-byte sequence, but 0x28 is an opening parenthesis and no continuation byte,
    // so the text is not valid UTF-8.
    const std::string invalid = "ok \xC3\x28 broken";
    EXPECT_THROW(compactSortedJson(nlohmann::json{{"k", invalid}}), JsonEncodingError);
    EXPECT_THROW(prettySortedJson(nlohmann::json::array({invalid})), JsonEncodingError);
    nlohmann::ordered_json ordered;
    ordered["k"] = "fine";
    // The byte 0xFF occurs nowhere in UTF-8. It sits one level down, so the error has to come from
    // a nested member while the top-level text is fine.
    ordered["nested"] = {{"x", std::string("\xFF")}};
    EXPECT_THROW(declarationOrderJson(ordered), JsonEncodingError);
    // A key is text too.
    EXPECT_THROW(compactSortedJson(nlohmann::json{{invalid, 1}}), JsonEncodingError);
}

TEST(JsonStyle, MillisecondsWriteWholeNumbersAsIntegersAndKeepFractions)
{
    // Date counts seconds, so 1.7e9 becomes 1.7e12 milliseconds. Left as a double, the number
    // would be written with a trailing .0.
    EXPECT_EQ(compactSortedJson(millisecondsSince1970Json(Date{1'700'000'000.0})), "1700000000000");
    EXPECT_EQ(compactSortedJson(millisecondsSince1970Json(Date::fromMillisecondsSince1970(1'700'000'000'123.0))),
              "1700000000123");
    EXPECT_EQ(compactSortedJson(millisecondsSince1970Json(Date{0})), "0");
    // A fraction of a second can still be a whole number of milliseconds, before 1970 too: -1.5
    // becomes -1500.
    EXPECT_EQ(compactSortedJson(millisecondsSince1970Json(Date{-1.5})), "-1500");

    // 1.2345 seconds are 1234.5 milliseconds, which no integer can hold, so the value has to stay
    // a float.
    const auto fractional = millisecondsSince1970Json(Date{1.2345});
    ASSERT_TRUE(fractional.is_number_float());
    EXPECT_NEAR(fractional.get<double>(), 1234.5, 1e-9);

    // Reading divides by a thousand again, so the tolerance shrinks with the unit from 1e-9 to
    // 1e-12.
    const auto roundTrip = requiredJsonMillisecondsDate(nlohmann::json{{"at", fractional}}, "at");
    EXPECT_NEAR(roundTrip.secondsSince1970, 1.2345, 1e-12);
}

// Reading

TEST(JsonFields, ParseJsonRejectsGarbageWithDecodingError)
{
    // Empty text is an error and not null. The last text is a complete object followed by more
    // characters, so the parser has to insist on using up the whole input.
    for (std::string_view text : {"", "{", "not json", "{\"a\":}", "[1,2", "{\"a\":1} trailing"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseJson(text), JsonDecodingError);
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(parseJson(R"({"a":[1,"x"]})"), (nlohmann::json{{"a", {1, "x"}}}));
}

TEST(JsonFields, RequiredReadersRejectMissingNullAndWrongTypes)
{
    // One member of each kind, so that the readers below can be pointed at a value of the wrong
    // type.
    const auto json = object(R"({"s":"text","n":2.5,"o":{},"a":[],"nil":null,"b":true})");

    EXPECT_EQ(requiredJsonString(json, "s"), "text");
    EXPECT_DOUBLE_EQ(requiredJsonNumber(json, "n"), 2.5);
    // An empty object or array still counts as present.
    EXPECT_TRUE(requiredJsonObject(json, "o").is_object());
    EXPECT_TRUE(requiredJsonArray(json, "a").is_array());

    // For the required readers a null member is as bad as an absent one.
    for (std::string_view key : {"missing", "nil"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(requiredJsonString(json, key), JsonDecodingError);
        EXPECT_THROW(requiredJsonNumber(json, key), JsonDecodingError);
        EXPECT_THROW(requiredJsonInteger(json, key), JsonDecodingError);
        EXPECT_THROW(requiredJsonObject(json, key), JsonDecodingError);
        EXPECT_THROW(requiredJsonArray(json, key), JsonDecodingError);
        EXPECT_THROW(requiredJsonMillisecondsDate(json, key), JsonDecodingError);
    }
    EXPECT_THROW(requiredJsonString(json, "n"), JsonDecodingError);
    EXPECT_THROW(requiredJsonNumber(json, "s"), JsonDecodingError);
    // A boolean is no number here, although C++ itself would convert true to 1.
    EXPECT_THROW(requiredJsonNumber(json, "b"), JsonDecodingError);
    EXPECT_THROW(requiredJsonObject(json, "a"), JsonDecodingError);
    EXPECT_THROW(requiredJsonArray(json, "o"), JsonDecodingError);
    EXPECT_THROW(requiredJsonMillisecondsDate(json, "s"), JsonDecodingError);
}

TEST(JsonFields, ErrorsNameTheKey)
{
    const auto json = object(R"({"count":"x"})");
    // The message is checked as well as the type, hence try and catch instead of EXPECT_THROW.
    // FAIL returns from the test without throwing, so the handler does not see it.
    try {
        requiredJsonInteger(json, "count");
        FAIL() << "expected JsonDecodingError";
    } catch (const JsonDecodingError& error) {
        EXPECT_NE(error.description().find("count"), std::string::npos) << error.description();
    }
    // The first error came from a wrong type, this one comes from an absent key; both have to name
    // the key.
    try {
        requiredJsonString(json, "title");
        FAIL() << "expected JsonDecodingError";
    } catch (const JsonDecodingError& error) {
        EXPECT_NE(error.description().find("title"), std::string::npos) << error.description();
    }
}

TEST(JsonFields, OptionalStringIsAbsentWhenMissingOrNullButChecksItsType)
{
    const auto json = object(R"({"s":"","nil":null,"n":1})");
    // An empty string is a present value and must not be confused with nullopt.
    EXPECT_EQ(optionalJsonString(json, "s"), std::optional<std::string>(""));
    EXPECT_EQ(optionalJsonString(json, "nil"), std::nullopt);
    EXPECT_EQ(optionalJsonString(json, "missing"), std::nullopt);
    EXPECT_THROW(optionalJsonString(json, "n"), JsonDecodingError);
}

TEST(JsonFields, RequiredIntegerAcceptsOnlyWholeNumbers)
{
    struct Case {
        std::string_view text;
        // Empty means that the reader has to throw.
        std::optional<std::int64_t> expected;
    };
    // The value counts, not the spelling: 3.0 is accepted, 3.5 is not. 9223372036854775807 is the
    // largest std::int64_t. 18446744073709551615 and 1e300 are whole too, but lie outside the
    // signed range and have to throw instead of wrapping round.
    const Case cases[] = {
        {"3", 3},
        {"3.0", 3},
        {"-7", -7},
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"3.5", std::nullopt},
        {"true", std::nullopt},
        {"\"3\"", std::nullopt},
        {"[3]", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        // The text is pasted in as it stands, so the quoted 3 reaches the parser as a string and
        // [3] as an array.
        const auto json = object("{\"k\":" + std::string(testCase.text) + "}");
        if (testCase.expected) {
            EXPECT_EQ(requiredJsonInteger(json, "k"), *testCase.expected);
        } else {
            EXPECT_THROW(requiredJsonInteger(json, "k"), JsonDecodingError);
        }
    }
}

TEST(JsonFields, RequiredRawValueIsExactAndCaseSensitive)
{
    EXPECT_EQ(requiredJsonRawValue<Fruit>(object(R"({"f":"apple"})"), "f"), Fruit::apple);
    EXPECT_EQ(requiredJsonRawValue<Fruit>(object(R"({"f":"bloodOrange"})"), "f"), Fruit::blood_orange);
    // Different case, the C++ spelling, an empty string, a leading blank, a number, null and an
    // absent member all fail: the reader neither trims nor folds case.
    for (std::string_view text : {R"({"f":"Apple"})", R"({"f":"blood_orange"})", R"({"f":""})", R"({"f":" apple"})",
                                  R"({"f":1})", R"({"f":null})", R"({})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(requiredJsonRawValue<Fruit>(object(text), "f"), JsonDecodingError);
    }
}

TEST(JsonFields, RequireJsonObjectRejectsOtherValues)
{
    // All four are valid JSON. parseJson throws the same exception type, so a malformed text in
    // this list would pass without ever testing requireJsonObject.
    for (std::string_view text : {"[]", "1", "\"x\"", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(requireJsonObject(parseJson(text), "a record"), JsonDecodingError);
    }
    EXPECT_NO_THROW(requireJsonObject(parseJson("{}"), "a record"));
}
