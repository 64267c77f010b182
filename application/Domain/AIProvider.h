#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// The AI services the application reaches. The raw value is what the preferences keep,
// what generation metadata names as the provider and the keyring account of its API key.
enum class AIProvider { openRouter, openAI, gemini, claude };

template <>
struct EnumCases<AIProvider> {
    static constexpr std::array values{AIProvider::openRouter, AIProvider::openAI, AIProvider::gemini,
                                       AIProvider::claude};
};

constexpr std::string_view rawValue(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openRouter: return "openRouter";
    case AIProvider::openAI: return "openAI";
    case AIProvider::gemini: return "gemini";
    case AIProvider::claude: return "claude";
    }
    return {};
}

constexpr std::string_view displayName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openRouter: return "OpenRouter";
    case AIProvider::openAI: return "OpenAI";
    case AIProvider::gemini: return "Google Gemini";
    case AIProvider::claude: return "Claude";
    }
    return {};
}
