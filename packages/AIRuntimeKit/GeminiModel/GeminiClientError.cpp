#include "GeminiModel/GeminiClientError.h"

std::string GeminiClientError::describe(const Reason& reason)
{
    if (const auto* server = std::get_if<Server>(&reason)) {
        if (server->message) {
            return "Google Gemini rejected the request: " + *server->message;
        }
        return "Google Gemini returned HTTP status " + std::to_string(server->status) + ".";
    }
    if (std::holds_alternative<InvalidResponse>(reason)) {
        return "Google Gemini returned an invalid response.";
    }
    if (std::holds_alternative<InvalidStream>(reason)) {
        return "Google Gemini returned invalid stream data.";
    }
    return "The Google Gemini response did not contain generated text.";
}
