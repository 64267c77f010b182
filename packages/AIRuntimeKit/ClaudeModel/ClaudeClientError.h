#pragma once

#include "AIRuntimeKit/AIClientError.h"

#include <string_view>

struct ClaudeClientErrorTexts {
    static constexpr std::string_view provider = "Claude";
    static constexpr std::string_view incompleteStream = "The Claude response stream ended before completion.";
};

// What the Claude client reports about a refused or broken answer; an incomplete stream is
// one that ended, or stopped, before any text and its "message_stop".
using ClaudeClientError = AIClientError<ClaudeClientErrorTexts>;
