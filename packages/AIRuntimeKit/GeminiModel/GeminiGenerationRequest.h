#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// The body of one streamed interactions request.
struct GeminiGenerationRequest {
    // Sent unchanged.
    std::string model;
    // Empty when the prompt has none; always sent.
    std::string systemInstruction;
    // The user input as one plain string.
    std::string input;

    // {"model":…,"system_instruction":…,"input":…,"stream":true} in this order and
    // nothing else; write it with declarationOrderJson.
    nlohmann::ordered_json toJson() const;

    bool operator==(const GeminiGenerationRequest&) const = default;
};
