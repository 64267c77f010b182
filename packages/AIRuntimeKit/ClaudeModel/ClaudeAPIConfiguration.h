#pragma once

#include <chrono>
#include <string_view>

// The fixed facts of the Anthropic API that every Claude request uses.
struct ClaudeAPIConfiguration {
    static constexpr std::string_view messagesURL = "https://api.anthropic.com/v1/messages";
    // The API version every request names in its "anthropic-version" header.
    static constexpr std::string_view apiVersion = "2023-06-01";
    // The output limit of every generation, in tokens.
    static constexpr int maxTokens = 4096;
    // The longest a streaming request waits for further data.
    static constexpr std::chrono::seconds inactivityTimeout{90};
};
