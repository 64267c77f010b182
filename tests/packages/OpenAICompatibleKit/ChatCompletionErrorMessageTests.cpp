/*
 * Checks how the provider's message is read from the body of a refused chat completion. The first
 * test covers which member is used and which bodies give no message; the second covers the cut to
 * 300 characters, counted as a reader sees them and not as bytes or code points.
 */
#include "OpenAICompatibleKit/ChatCompletionErrorMessage.h"

#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(ChatCompletionErrorMessage, ReadsTheProviderMessageOfARefusedResponse)
{
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> message;
    };
    // error.message comes before the top-level message; a missing or null one passes the turn on,
    // an empty string does not. Both types are checked even when one value is not needed: a
    // top-level ["B"] leaves no message although error.message is "A".
    const Case cases[] = {
        {"error object",
         R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error","code":null}})",
         "Incorrect API key provided."},
        {"top-level message", R"({"message":"Not Found","code":404})", "Not Found"},
        {"both: the error object's wins", R"({"error":{"message":"A"},"message":"B"})", "A"},
        {"error object without message", R"({"error":{"code":401},"message":"B"})", "B"},
        {"null members count as absent", R"({"error":{"message":null},"message":"B"})", "B"},
        {"null error", R"({"error":null,"message":"B"})", "B"},
        {"neither", R"({"detail":"x"})", std::nullopt},
        {"empty message stays empty", R"({"error":{"message":""},"message":"B"})", ""},
        {"not trimmed", R"({"error":{"message":"  Slow down.\n"}})", "  Slow down.\n"},
        {"error as a string spoils the body", R"({"error":"bad key","message":"B"})", std::nullopt},
        {"message as a number", R"({"error":{"message":42}})", std::nullopt},
        {"top-level message of another type", R"({"error":{"message":"A"},"message":["B"]})", std::nullopt},
        {"an array", R"([{"message":"A"}])", std::nullopt},
        {"an HTML page", "<html><body>502 Bad Gateway</body></html>", std::nullopt},
        {"an empty body", "", std::nullopt},
        {"a body cut short", R"({"error":{"message":"A very long)", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(chatCompletionErrorMessage(test.body), test.message);
    }
}

TEST(ChatCompletionErrorMessage, KeepsTheFirst300UserPerceivedCharacters)
{
    const auto repeated = [](const std::string& text, std::size_t count) {
        std::string result;
        for (std::size_t index = 0; index < count; ++index) {
            result += text;
        }
        return result;
    };
    // Two regional indicators make one flag, so a cut by code points could keep half of it.
    const std::string flag = "\U0001F1EB\U0001F1F7";
    // Three emoji held together by two zero-width joiners: five code points, one character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    struct Case {
        const char* name;
        std::string message;
        std::string kept;
    };
    // After 299 letters the first flag is character 300, and the second is dropped whole. CR LF
    // counts once, so 300 of them are 600 bytes.
    const Case cases[] = {
        {"ASCII", repeated("x", 1000), repeated("x", 300)},
        {"exactly 300", repeated("\u00e9", 300), repeated("\u00e9", 300)},
        {"combining marks stay with their letter", repeated("e\u0301", 1000), repeated("e\u0301", 300)},
        {"a flag at the cut", repeated("a", 299) + flag + flag, repeated("a", 299) + flag},
        {"a joined family at the cut", repeated("a", 299) + family + "b", repeated("a", 299) + family},
        {"CR LF is one character", repeated("\r\n", 400), repeated("\r\n", 300)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // dump escapes the message, so its line breaks reach the parser as valid JSON.
        const auto kept = chatCompletionErrorMessage(nlohmann::json{{"error", {{"message", test.message}}}}.dump());
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(*kept, test.kept);
        // No row has fewer than 300 characters, so the count is exactly 300 for each.
        EXPECT_EQ(graphemeCount(*kept), 300u);
    }
}
