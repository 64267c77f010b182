/*
 * Checks the mapping between AI providers, authentication methods and the connection options that
 * combine them. Raw strings become enum values and back through fromRawValue() and rawValue(); an
 * option splits into a provider and an optional method, and connectionOptionFor() joins the two
 * again. Only OpenAI has two options, told apart by the method, while the other three providers
 * ignore it.
 */
#include "Domain/AIConnectionOption.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(AIConnectionOption, RawValuesParseExactlyAndKeepTheirOrder)
{
    // Comparing the whole array pins the order as well as the members, so a provider that is added
    // or moved fails here.
    EXPECT_EQ(allCases<AIProvider>(),
              (std::array{AIProvider::openRouter, AIProvider::openAI, AIProvider::gemini, AIProvider::claude}));
    // The round trip also catches two cases that share a raw string, as one of them would read
    // back as the other.
    for (AIProvider provider : allCases<AIProvider>()) {
        EXPECT_EQ(fromRawValue<AIProvider>(rawValue(provider)), provider);
    }
    for (AIAuthMethod method : allCases<AIAuthMethod>()) {
        EXPECT_EQ(fromRawValue<AIAuthMethod>(rawValue(method)), method);
    }
    for (AIConnectionOption option : allCases<AIConnectionOption>()) {
        EXPECT_EQ(fromRawValue<AIConnectionOption>(rawValue(option)), option);
    }
    EXPECT_EQ(rawValue(AIConnectionOption::openAIAPIKey), "openAIAPIKey");
    EXPECT_EQ(rawValue(AIAuthMethod::chatGPTOAuth), "chatGPTOAuth");

    // A provider is not an option and an option is not a provider.
    EXPECT_EQ(fromRawValue<AIConnectionOption>("openAI"), std::nullopt);
    EXPECT_EQ(fromRawValue<AIProvider>("chatGPT"), std::nullopt);
    // Case is not folded: "ChatGPTOAuth" differs from the valid "chatGPTOAuth" in its first letter
    // alone and gives no value. Empty text gives none either, rather than a default.
    for (std::string_view raw : {"OpenRouter", "openrouter", "GEMINI", "ChatGPTOAuth", "api_key", ""}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(fromRawValue<AIProvider>(raw), std::nullopt);
        EXPECT_EQ(fromRawValue<AIAuthMethod>(raw), std::nullopt);
        EXPECT_EQ(fromRawValue<AIConnectionOption>(raw), std::nullopt);
    }
}

TEST(AIConnectionOption, EachOptionNamesItsProviderMethodAndLabels)
{
    struct Row {
        AIConnectionOption option;
        AIProvider provider;
        // Empty where the provider has a single way to connect; the label for such a row is still
        // "API key".
        std::optional<AIAuthMethod> method;
        std::string_view displayName;
        std::string_view authenticationLabel;
    };
    const Row rows[] = {
        {AIConnectionOption::chatGPT, AIProvider::openAI, AIAuthMethod::chatGPTOAuth, "ChatGPT", "Browser sign-in"},
        {AIConnectionOption::openAIAPIKey, AIProvider::openAI, AIAuthMethod::apiKey, "OpenAI API", "API key"},
        {AIConnectionOption::openRouter, AIProvider::openRouter, std::nullopt, "OpenRouter", "API key"},
        {AIConnectionOption::gemini, AIProvider::gemini, std::nullopt, "Google Gemini", "API key"},
        {AIConnectionOption::claude, AIProvider::claude, std::nullopt, "Claude", "API key"},
    };
    // The loop uses one index for both lists, so their sizes must agree first. A new option
    // without a row stops the test here.
    ASSERT_EQ(std::size(rows), allCases<AIConnectionOption>().size());
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(rawValue(row.option));
        EXPECT_EQ(allCases<AIConnectionOption>()[index], row.option);
        EXPECT_EQ(providerOf(row.option), row.provider);
        EXPECT_EQ(authMethodOf(row.option), row.method);
        EXPECT_EQ(displayName(row.option), row.displayName);
        EXPECT_EQ(authenticationLabel(row.option), row.authenticationLabel);
        // What an option writes reads back as the same option.
        EXPECT_EQ(connectionOptionFor(row.provider, row.method.value_or(AIAuthMethod::apiKey)), row.option);
        // The two fallbacks differ only for rows without a method, and both must lead to the same
        // option: gemini does so with apiKey and with chatGPTOAuth. OpenAI rows pass their own
        // method both times.
        EXPECT_EQ(connectionOptionFor(row.provider, row.method.value_or(AIAuthMethod::chatGPTOAuth)), row.option);
    }

    // Providers have display names of their own: the provider is "OpenAI", while its key-based
    // option above reads "OpenAI API".
    EXPECT_EQ(displayName(AIProvider::gemini), "Google Gemini");
    EXPECT_EQ(displayName(AIProvider::openAI), "OpenAI");
}

TEST(AIConnectionOption, TheAuthenticationMethodCountsOnlyForOpenAI)
{
    EXPECT_EQ(connectionOptionFor(AIProvider::gemini, AIAuthMethod::chatGPTOAuth), AIConnectionOption::gemini);
    EXPECT_EQ(connectionOptionFor(AIProvider::claude, AIAuthMethod::chatGPTOAuth), AIConnectionOption::claude);
    EXPECT_EQ(connectionOptionFor(AIProvider::openRouter, AIAuthMethod::chatGPTOAuth), AIConnectionOption::openRouter);
    EXPECT_EQ(connectionOptionFor(AIProvider::openAI, AIAuthMethod::chatGPTOAuth), AIConnectionOption::chatGPT);
    EXPECT_EQ(connectionOptionFor(AIProvider::openAI, AIAuthMethod::apiKey), AIConnectionOption::openAIAPIKey);
}
