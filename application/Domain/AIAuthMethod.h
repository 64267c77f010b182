#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// How OpenAI is reached; it matters only while the provider is OpenAI.
enum class AIAuthMethod { apiKey, chatGPTOAuth };

template <>
struct EnumCases<AIAuthMethod> {
    static constexpr std::array values{AIAuthMethod::apiKey, AIAuthMethod::chatGPTOAuth};
};

constexpr std::string_view rawValue(AIAuthMethod method)
{
    switch (method) {
    case AIAuthMethod::apiKey: return "apiKey";
    case AIAuthMethod::chatGPTOAuth: return "chatGPTOAuth";
    }
    return {};
}
