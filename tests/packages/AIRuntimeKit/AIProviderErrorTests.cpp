#include "AIRuntimeKit/AIProviderError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(AIProviderError, DescribesEveryCaseInTheUsersSentence)
{
    const std::vector<std::pair<AIProviderError, std::string>> cases = {
        {AIProviderError::invalidRequest("The user message must contain text or an image."),
         "The user message must contain text or an image."},
        {AIProviderError::unsupportedCapability("Claude", "image input"), "Claude does not support image input."},
        {AIProviderError::incompleteResponse("Google Gemini"),
         "Google Gemini ended the response before reporting completion."},
        {AIProviderError::authenticationRequired("ChatGPT"), "Authentication is required for ChatGPT."},
        {AIProviderError::rateLimited("ChatGPT", 5), "ChatGPT is rate limited. Try again in 5 seconds."},
        {AIProviderError::rateLimited("ChatGPT", std::nullopt),
         "ChatGPT is rate limited. Try again after the limit resets."},
        {AIProviderError::unreachable("OpenRouter"),
         "OpenRouter could not be reached. Check the connection and try again."},
        {AIProviderError::requestFailed("OpenAI", "Invalid API key."), "OpenAI: Invalid API key."},
        {AIProviderError::requestFailed("OpenAI", ""), "OpenAI: "},
        {AIProviderError::unsupportedProvider(), "The selected AI provider is not available."},
    };
    for (const auto& [error, sentence] : cases) {
        EXPECT_EQ(error.description(), sentence);
        EXPECT_STREQ(error.what(), sentence.c_str());
    }
}

TEST(AIProviderError, RateLimitDelayIsWholeSecondsUnderAMinuteThenWholeMinutesRoundedUp)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "1 second"},
        {-3, "1 second"},
        {0.2, "1 second"},
        {1, "1 second"},
        {1.01, "2 seconds"},
        {45, "45 seconds"},
        {59.01, "1 minute"},
        {60, "1 minute"},
        {61, "2 minutes"},
        {120, "2 minutes"},
        {121, "3 minutes"},
        {3600, "60 minutes"},
        // Not a number counts as no wait at all; an endless one as the longest countable.
        {std::nan(""), "1 second"},
        {std::numeric_limits<double>::infinity(), "153722867280912931 minutes"},
        {1e300, "153722867280912931 minutes"},
    };
    for (const auto& [retryAfter, delay] : cases) {
        EXPECT_EQ(AIProviderError::rateLimited("Claude", retryAfter).description(),
                  "Claude is rate limited. Try again in " + delay + ".")
            << retryAfter;
    }
}

TEST(AIProviderError, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(AIProviderError::rateLimited("ChatGPT", 5), AIProviderError::rateLimited("ChatGPT", 5));
    EXPECT_NE(AIProviderError::rateLimited("ChatGPT", 5), AIProviderError::rateLimited("ChatGPT", std::nullopt));
    EXPECT_NE(AIProviderError::unreachable("Claude"), AIProviderError::incompleteResponse("Claude"));
    EXPECT_NE(AIProviderError::requestFailed("Claude", "a"), AIProviderError::requestFailed("Claude", "b"));
}
