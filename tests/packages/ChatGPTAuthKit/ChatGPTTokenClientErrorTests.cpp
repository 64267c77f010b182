/*
 * Covers the errors of the token client, above all the decision whether a failed refresh is final.
 * Descriptions give the status and leave out the body, yet equality and that decision both use the
 * body.
 */
#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"

#include <gtest/gtest.h>

TEST(ChatGPTTokenClientError, DescriptionsNameOnlyTheStatus)
{
    const auto refused = ChatGPTTokenClientError::server(400, R"({"error":"invalid_grant","code":"secret-code"})");
    EXPECT_EQ(refused.description(), "ChatGPT sign-in failed with HTTP status 400.");
    EXPECT_EQ(ChatGPTTokenClientError::invalidResponse().description(), "ChatGPT returned an invalid token response.");
    EXPECT_EQ(refused, ChatGPTTokenClientError::server(400, R"({"error":"invalid_grant","code":"secret-code"})"));
    EXPECT_NE(refused, ChatGPTTokenClientError::server(400, ""));
}

TEST(ChatGPTTokenClientError, PermanentRefreshFailures)
{
    // Status 401 is final whatever the body says. With 400 or 403 the body must be a JSON object
    // carrying one of the refresh token codes, matched without regard to case. Text in "error" is
    // taken first, then the code inside an "error" object, then the top-level "code"; an "error"
    // of 7 is passed over, so the top-level code decides.
    const struct {
        int status;
        std::string body;
        bool permanent;
    } cases[] = {
        {401, "", true},
        {401, "not json", true},
        {400, R"({"error":"REFRESH_TOKEN_Reused"})", true},
        {400, R"({"error":{"code":"refresh_token_expired","message":"m"}})", true},
        {403, R"({"code":"refresh_token_invalidated"})", true},
        {400, R"({"error":"invalid_grant","code":"refresh_token_expired"})", false}, // "error" text wins
        {400, R"({"error":{"message":"m"},"code":"refresh_token_expired"})", true},
        {400, R"({"error":7,"code":"refresh_token_reused"})", true},
        {400, R"({"error":"invalid_grant"})", false},
        {400, R"({"error":{"code":5}})", false},
        {400, R"(["refresh_token_expired"])", false},
        {400, "refresh_token_expired", false},
        {400, "", false},
        {500, R"({"error":"server_error"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(ChatGPTTokenClientError::server(c.status, c.body).isPermanentRefreshFailure(), c.permanent);
    }
    // With no status or body to judge by, the failure does not count as final.
    EXPECT_FALSE(ChatGPTTokenClientError::invalidResponse().isPermanentRefreshFailure());
}
