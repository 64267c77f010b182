/*
 * Checks the text that describes a refused Notion request: the reply's own message behind "Notion:
 * " when the body is a JSON object with a string message, otherwise a general sentence with the
 * HTTP status.
 */
#include "NotionAPIKit/NotionClientError.h"

#include <gtest/gtest.h>

TEST(NotionClientError, PrefersNotionsOwnMessage)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string text;
    };
    // An empty string is still a message and gives "Notion: " with nothing after it. A body that
    // cannot be read has to lead to the general sentence and not to an exception.
    const Case cases[] = {
        {"400 with a message", 400,
         R"({"object":"error","status":400,"code":"validation_error","message":"body failed validation"})",
         "Notion: body failed validation"},
        {"502 not JSON", 502, "<html>Bad gateway</html>", "Notion request failed (HTTP 502)."},
        {"empty message", 400, R"({"message":""})", "Notion: "},
        {"list body", 400, R"([{"message":"inside a list"}])", "Notion request failed (HTTP 400)."},
        {"message not a string", 409, R"({"message":42})", "Notion request failed (HTTP 409)."},
        {"string body", 400, R"("message")", "Notion request failed (HTTP 400)."},
        {"empty body, as a reply not in UTF-8 reads", 401, "", "Notion request failed (HTTP 401)."},
        {"message not in UTF-8", 400, "{\"message\":\"\xff\"}", "Notion request failed (HTTP 400)."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(NotionClientError::server(test.status, test.body).description(), test.text);
    }
    EXPECT_EQ(NotionClientError::invalidResponse().description(), "Notion returned an unexpected response.");
}
