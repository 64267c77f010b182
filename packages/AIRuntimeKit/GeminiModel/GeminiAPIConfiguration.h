#pragma once

#include <string_view>

// Where the Gemini API is reached.
namespace GeminiAPIConfiguration {

// The streamed interactions endpoint; server-sent events are asked for in the query.
inline constexpr std::string_view interactionsStreamURL =
    "https://generativelanguage.googleapis.com/v1beta/interactions?alt=sse";

} // namespace GeminiAPIConfiguration
