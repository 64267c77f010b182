/*
 * Covers the errors of the responses client and the way it works out how long to wait after a rate
 * limit. Descriptions are fixed texts, at most with the status added, while the body still counts
 * when errors are compared. The retry hint is a pure function of body and headers, so it is tested
 * here without sending a request.
 */
#include "ChatGPTAuthKit/ChatGPTResponsesClientError.h"
#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ChatGPTResponsesClientError, DescriptionsNeverShowTheBody)
{
    // Status 0 selects a general text without a number, whereas 401 is named in its text.
    const struct {
        ChatGPTResponsesClientError error;
        const char* description;
    } cases[] = {
        {ChatGPTResponsesClientError::server(0, "Overloaded"), "ChatGPT could not complete the response."},
        {ChatGPTResponsesClientError::server(401, "Bearer secret"), "ChatGPT returned HTTP status 401."},
        {ChatGPTResponsesClientError::rateLimited("Bearer secret", 2.5), "ChatGPT is rate limited."},
        {ChatGPTResponsesClientError::invalidResponse(), "ChatGPT returned an invalid response."},
        {ChatGPTResponsesClientError::invalidUTF8(), "ChatGPT returned invalid stream data."},
        {ChatGPTResponsesClientError::incompleteStream(), "The ChatGPT response stream ended before completion."},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.error.description(), testCase.description);
    }
    EXPECT_EQ(ChatGPTResponsesClientError::rateLimited("b", std::nullopt),
              ChatGPTResponsesClientError::rateLimited("b", std::nullopt));
    EXPECT_NE(ChatGPTResponsesClientError::rateLimited("b", 1),
              ChatGPTResponsesClientError::rateLimited("b", std::nullopt));
    EXPECT_NE(ChatGPTResponsesClientError::server(500, "a"), ChatGPTResponsesClientError::server(500, "b"));
}

TEST(HTTPChatGPTResponsesClient, RetryHintComesFromTheBodyThenTheHeader)
{
    using Headers = std::vector<HTTPRequest::Header>;
    // A usable value in the body beats the header. If "error" is an object, only that object is
    // searched, so the top-level 7 is passed over and the header's 1.5 is used; if "error" is
    // text, the top level counts. A negative number in the body becomes 0 and still beats the
    // header's 9, but a negative header gives no hint. Text must be a bare number: "4" is read, "
    // 4" is not.
    const struct {
        const char* name;
        std::string body;
        Headers headers;
        std::optional<double> hint;
    } cases[] = {
        {"error object number", R"({"error":{"retry_after":2.5}})", {{"Retry-After", "9"}}, 2.5},
        {"error object text", R"({"error":{"retry_after":"4"}})", {}, 4.0},
        {"negative in the body", R"({"error":{"retry_after":-3}})", {{"Retry-After", "9"}}, 0.0},
        {"top level without an error object", R"({"retry_after":7,"error":"slow down"})", {}, 7.0},
        {"error object hides the top level",
         R"({"error":{"message":"m"},"retry_after":7})",
         {{"retry-after", "1.5"}},
         1.5},
        {"text with blanks", R"({"retry_after":" 4"})", {}, std::nullopt},
        {"not JSON, header", "Too Many Requests", {{"Retry-After", "1.5"}}, 1.5},
        {"negative header", "", {{"Retry-After", "-1"}}, std::nullopt},
        {"date header", "", {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}, std::nullopt},
        {"nothing", "[]", {}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Comparing doubles exactly works because values such as 2.5 and 1.5 have exact binary
        // forms.
        EXPECT_EQ(HTTPChatGPTResponsesClient::retryAfter(testCase.body, testCase.headers), testCase.hint);
    }
}
