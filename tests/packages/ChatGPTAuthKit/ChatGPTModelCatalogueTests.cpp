/*
 * Feeds JSON text to the catalogue decoder and compares whole results, which pins filtering,
 * trimming, merging of duplicates, ordering and priority conversion together. Unusable entries are
 * dropped one by one, while a document that cannot be parsed or lacks a models array makes decode
 * throw. One helper turns that throw into a value to compare, another wraps a single priority in a
 * minimal document. The last test covers the texts and equality of the error type itself.
 */
#include "ChatGPTAuthKit/ChatGPTModelCatalogue.h"
#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Gives nullopt when decoding succeeds, so comparing the result with an error also fails for a
// document that was wrongly accepted. Exceptions of other types pass through.
std::optional<ChatGPTModelsClientError> decodingFailure(const std::string& document)
{
    try {
        ChatGPTModelCatalogue::decode(document);
        return std::nullopt;
    } catch (const ChatGPTModelsClientError& error) {
        return error;
    }
}

// The priority one entry ends up with, given the JSON text of its "priority" member
// (empty: no member).
std::int64_t priorityOf(const std::string& priorityJson)
{
    // The literal brings its own comma: 2.9 gives {"slug":"m","priority":2.9}, and an empty
    // argument leaves just the slug.
    const std::string member = priorityJson.empty() ? "" : R"(,"priority":)" + priorityJson;
    const auto models = ChatGPTModelCatalogue::decode(R"({"models":[{"slug":"m")" + member + "}]}");
    EXPECT_EQ(models.size(), 1u);
    // The -1 avoids calling front() on an empty list, and no case in the table expects it.
    return models.empty() ? -1 : models.front().priority;
}

} // namespace

TEST(ChatGPTModelCatalogue, CleansDeduplicatesAndOrdersAMessyCatalogue)
{
    // Visibility is matched trimmed and without regard to case, yet hidden-ish is kept. Of the dup
    // entries with priorities 5, 3 and 4, the 3 wins; the tie entries share priority 2, so the
    // first one stays.
    const auto models = ChatGPTModelCatalogue::decode(R"({
        "client": "ignored",
        "models": [
            {"slug": "zeta", "display_name": "Zeta", "visibility": "list", "priority": 1},
            "not an object", 42, null, ["slug", "x"],
            {"slug": "hidden-1", "visibility": "hide", "priority": 0},
            {"slug": "hidden-2", "visibility": " HiDdEn\t", "priority": 0},
            {"slug": "hidden-3", "visibility": "\u2028Hide\u0085", "priority": 0},
            {"slug": "  \n\t\u3000 ", "display_name": "Blank slug", "priority": 0},
            {"display_name": "No slug", "priority": 0},
            {"slug": 7, "display_name": "Numeric slug", "priority": 0},
            {"slug": "dup", "display_name": "Dup at five", "priority": 5},
            {"slug": " dup ", "display_name": "Dup at three", "priority": 3},
            {"slug": "dup", "display_name": "Dup at four", "priority": 4},
            {"slug": "tie", "display_name": "First tie", "priority": 2},
            {"slug": "tie", "display_name": "Second tie", "priority": 2},
            {"slug": "alpha", "display_name": "Alpha", "visibility": "  Visible ", "priority": 1.7, "extra": {}},
            {"slug": "\u00a0\u00e9clair\r\n", "display_name": " \t\u2029 ", "priority": 1},
            {"slug": "bad-fields", "display_name": 12, "visibility": false, "priority": "0"},
            {"slug": "beta", "display_name": "\n Beta \n", "visibility": "hidden-ish", "priority": 1}
        ]
    })");
    // Among equal priorities, é (first byte C3) sorts after z. A blank or non-string display name
    // is replaced by the slug. The literals are split after A9 because the c of "clair" is a hex
    // digit and would be read into the escape.
    const std::vector<ChatGPTModel> expected{
        {"alpha", "Alpha", "Visible", 1},
        {"beta", "Beta", "hidden-ish", 1},
        {"zeta", "Zeta", "list", 1},
        {"\xC3\xA9"
         "clair",
         "\xC3\xA9"
         "clair",
         "", 1},
        {"tie", "First tie", "", 2},
        {"dup", "Dup at three", "", 3},
        {"bad-fields", "bad-fields", "", 10'000},
    };
    EXPECT_EQ(models, expected);
}

TEST(ChatGPTModelCatalogue, TruncatesPrioritiesAndDefaultsThoseThatDoNotFit)
{
    constexpr std::int64_t fallback = ChatGPTModelCatalogue::defaultPriority;
    EXPECT_EQ(fallback, 10'000);
    // Fractions are cut toward zero, so -2.9 gives -2 and not -3. The lower limit -2^63 is exact
    // as a double and is kept, and 9.2e18 still lies below 2^63.
    const struct {
        std::string json;
        std::int64_t priority;
    } cases[] = {
        {"2.9", 2},
        {"-0.5", 0},
        {"-2.9", -2},
        {"7", 7},
        {"1e2", 100},
        {"", fallback},
        {"null", fallback},
        {R"("3")", fallback},
        {"true", fallback},
        {"{}", fallback},
        {"1e300", fallback},
        {"-1e300", fallback},
        // Read as a double, 2^63 - 1 becomes 2^63, one past the largest 64-bit integer.
        {"9223372036854775807", fallback},
        {"18446744073709551615", fallback},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9.2e18", 9'200'000'000'000'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(priorityOf(c.json), c.priority);
    }
}

TEST(ChatGPTModelCatalogue, AnEmptyOrFullyRejectedCatalogueIsAnEmptyList)
{
    // Dropping each entry is no error: the array itself was there, so the result is an empty list.
    for (const char* document : {
             R"({"models":[]})",
             R"({"models":[null,1,"x",{},{"slug":" "},{"slug":"m","visibility":"HIDE"}],"other":1})",
         }) {
        SCOPED_TRACE(document);
        EXPECT_EQ(ChatGPTModelCatalogue::decode(document), std::vector<ChatGPTModel>{});
    }
}

TEST(ChatGPTModelCatalogue, RefusesDocumentsWithoutAModelsArray)
{
    // The last two cases are a document missing its closing brace and one with the byte FF, which
    // is not valid UTF-8. Either spoils the whole document, not just one entry.
    for (const std::string document : {
             "",
             "not json",
             "<!DOCTYPE html><html><body>Sign in</body></html>",
             "[]",
             R"(["models"])",
             "{}",
             R"({"models":null})",
             R"({"models":{"slug":"m"}})",
             R"({"data":[{"slug":"m"}]})",
             R"({"models":[{"slug":"m"}])",
             "{\"models\":[{\"slug\":\"\xFF\"}]}",
         }) {
        SCOPED_TRACE(document);
        EXPECT_EQ(decodingFailure(document), ChatGPTModelsClientError::invalidPayload());
    }
}

TEST(ChatGPTModelsClientError, DescribesEachCaseWithoutTheBody)
{
    const auto refused = ChatGPTModelsClientError::server(401, R"({"detail":"token sk-secret expired"})");
    EXPECT_EQ(refused.description(), "ChatGPT model discovery failed with HTTP status 401.");
    EXPECT_EQ(ChatGPTModelsClientError::server(503, "").description(),
              "ChatGPT model discovery failed with HTTP status 503.");
    EXPECT_EQ(ChatGPTModelsClientError::invalidResponse().description(),
              "ChatGPT returned an invalid models response.");
    EXPECT_EQ(ChatGPTModelsClientError::invalidPayload().description(), "ChatGPT returned an invalid models catalog.");

    // Equality takes in status and body, so two errors with the same description can still differ.
    EXPECT_EQ(refused, ChatGPTModelsClientError::server(401, R"({"detail":"token sk-secret expired"})"));
    EXPECT_NE(refused, ChatGPTModelsClientError::server(401, ""));
    EXPECT_NE(refused, ChatGPTModelsClientError::server(403, R"({"detail":"token sk-secret expired"})"));
    EXPECT_NE(ChatGPTModelsClientError::invalidResponse(), ChatGPTModelsClientError::invalidPayload());
}
