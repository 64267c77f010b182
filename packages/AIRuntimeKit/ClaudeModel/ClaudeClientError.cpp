#include "ClaudeModel/ClaudeClientError.h"

std::string ClaudeClientError::describe(const Reason& reason)
{
    if (const auto* server = std::get_if<Server>(&reason)) {
        if (server->message) {
            return "Claude rejected the request: " + *server->message;
        }
        return "Claude returned HTTP status " + std::to_string(server->status) + ".";
    }
    if (std::holds_alternative<InvalidResponse>(reason)) {
        return "Claude returned an invalid response.";
    }
    if (std::holds_alternative<InvalidStream>(reason)) {
        return "Claude returned invalid stream data.";
    }
    return "The Claude response stream ended before completion.";
}
