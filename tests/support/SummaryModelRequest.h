#pragma once

// The request the model tests send: a system prompt (none when nullopt) and the source text.

#include "AIRuntimeKit/AIModelRequest.h"

#include <optional>
#include <string>

inline AIModelRequest summaryModelRequest(std::optional<std::string> system = "Summarize.")
{
    AIModelRequest request;
    if (system) {
        request.messages.push_back(AIMessage::text(AIMessage::Role::system, *system));
    }
    request.messages.push_back(AIMessage::text(AIMessage::Role::user, "Source text"));
    return request;
}
