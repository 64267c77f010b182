#pragma once

#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "Domain/AIConnectionOption.h"

#include <string_view>

// The model each connection uses until the person picks another: what a fresh or reset
// preferences store holds, and what a request sends when the stored choice is missing or
// no longer in the connection's catalogue.
constexpr std::string_view defaultModelIdentifier(AIConnectionOption option)
{
    switch (option) {
    case AIConnectionOption::chatGPT: return ChatGPTOAuthEndpoints::defaultModel;
    case AIConnectionOption::openAIAPIKey: return "gpt-5.6-luna";
    case AIConnectionOption::openRouter: return "openrouter/free";
    case AIConnectionOption::gemini: return "gemini-3.5-flash";
    case AIConnectionOption::claude: return "claude-haiku-4-5";
    }
    return {};
}
