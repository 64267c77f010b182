/*
 * Translates between the single choice shown to a person and the provider and OpenAI method that
 * describe it. providerOf and authMethodOf take an option apart, and connectionOptionFor puts one
 * together again; splitting one of the five options and joining the parts gives the same option
 * back. The functions are constexpr and hold no state, so the mappings have to be kept in step by
 * hand when an option is added.
 */
#pragma once

#include "Domain/AIAuthMethod.h"
#include "Domain/AIProvider.h"
#include "Support/RawValue.h"

#include <array>
#include <optional>
#include <string_view>

// The five connections a person picks among. Each stands for a provider and, for the two
// OpenAI connections, an authentication method.
enum class AIConnectionOption { chatGPT, openAIAPIKey, openRouter, gemini, claude };

// Lists the options in the order of the enum. A new enumerator does not appear here by itself.
template <>
struct EnumCases<AIConnectionOption> {
    static constexpr std::array values{AIConnectionOption::chatGPT, AIConnectionOption::openAIAPIKey,
                                       AIConnectionOption::openRouter, AIConnectionOption::gemini,
                                       AIConnectionOption::claude};
};

constexpr std::string_view rawValue(AIConnectionOption option)
{
    switch (option) {
    case AIConnectionOption::chatGPT: return "chatGPT";
    case AIConnectionOption::openAIAPIKey: return "openAIAPIKey";
    case AIConnectionOption::openRouter: return "openRouter";
    case AIConnectionOption::gemini: return "gemini";
    case AIConnectionOption::claude: return "claude";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; it yields an
    // empty view.
    return {};
}

// Gives the two OpenAI connections labels of their own, where the provider's displayName has one
// name for both.
constexpr std::string_view displayName(AIConnectionOption option)
{
    switch (option) {
    case AIConnectionOption::chatGPT: return "ChatGPT";
    case AIConnectionOption::openAIAPIKey: return "OpenAI API";
    case AIConnectionOption::openRouter: return "OpenRouter";
    case AIConnectionOption::gemini: return "Google Gemini";
    case AIConnectionOption::claude: return "Claude";
    }
    return {};
}

// How the connection is made.
constexpr std::string_view authenticationLabel(AIConnectionOption option)
{
    // Every option but chatGPT gets the key label, so a new option would get it too unless this
    // test changes.
    return option == AIConnectionOption::chatGPT ? "Browser sign-in" : "API key";
}

// Two options share openAI, so the provider alone does not identify the choice; authMethodOf
// supplies the other half.
constexpr AIProvider providerOf(AIConnectionOption option)
{
    switch (option) {
    case AIConnectionOption::chatGPT:
    case AIConnectionOption::openAIAPIKey: return AIProvider::openAI;
    case AIConnectionOption::openRouter: return AIProvider::openRouter;
    case AIConnectionOption::gemini: return AIProvider::gemini;
    case AIConnectionOption::claude: return AIProvider::claude;
    }
    return AIProvider::openRouter;
}

// The OpenAI authentication method the option chooses; none for the other providers.
constexpr std::optional<AIAuthMethod> authMethodOf(AIConnectionOption option)
{
    switch (option) {
    case AIConnectionOption::chatGPT: return AIAuthMethod::chatGPTOAuth;
    case AIConnectionOption::openAIAPIKey: return AIAuthMethod::apiKey;
    // Because of this default, a new option yields no method without a compiler warning about a
    // missing case.
    default: return std::nullopt;
    }
}

// The option that a stored provider and OpenAI authentication method describe; the
// method counts only for OpenAI.
constexpr AIConnectionOption connectionOptionFor(AIProvider provider, AIAuthMethod openAIAuthMethod)
{
    switch (provider) {
    case AIProvider::openRouter: return AIConnectionOption::openRouter;
    case AIProvider::openAI:
        // Any method other than chatGPTOAuth counts as the key connection. For gemini with
        // chatGPTOAuth the method is not looked at, and the result is still gemini.
        return openAIAuthMethod == AIAuthMethod::chatGPTOAuth ? AIConnectionOption::chatGPT
                                                              : AIConnectionOption::openAIAPIKey;
    case AIProvider::gemini: return AIConnectionOption::gemini;
    case AIProvider::claude: return AIConnectionOption::claude;
    }
    // An unknown provider falls back to openRouter, the same choice providerOf makes for an
    // unknown option.
    return AIConnectionOption::openRouter;
}
