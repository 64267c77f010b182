/*
 * Picks the message by the alternative the variant holds. The last line needs no test, because
 * only InvalidPayload remains once the other two are ruled out.
 */
#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"

std::string ChatGPTModelsClientError::describe(const Reason& reason)
{
    if (const auto* server = std::get_if<Server>(&reason)) {
        return "ChatGPT model discovery failed with HTTP status " + std::to_string(server->status) + ".";
    }
    if (std::holds_alternative<InvalidResponse>(reason)) {
        return "ChatGPT returned an invalid models response.";
    }
    return "ChatGPT returned an invalid models catalog.";
}
