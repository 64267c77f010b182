#pragma once

#include "AIRuntimeKit/AIMessage.h"
#include "AIRuntimeKit/AIModelDescriptor.h"
#include "AIRuntimeKit/AIResponseFormat.h"
#include "AIRuntimeKit/AIToolDefinition.h"
#include "AIRuntimeKit/ValidatedSingleTurnPrompt.h"

#include <vector>

// One request to a model.
struct AIModelRequest {
    // In conversation order.
    std::vector<AIMessage> messages;
    AIResponseFormat responseFormat;
    std::vector<AIToolDefinition> tools;

    // Checks the request against the model's capabilities, then against the single-turn
    // shape (optional system messages holding text, then one user message with text and
    // at most one image), and flattens it. Throws AIProviderError: a missing capability
    // is reported before any fault of shape. Texts are joined exactly as they stand.
    ValidatedSingleTurnPrompt validatedSingleTurnPrompt(const AIModelDescriptor& descriptor) const;

    bool operator==(const AIModelRequest&) const = default;
};
