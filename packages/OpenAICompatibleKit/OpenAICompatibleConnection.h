#pragma once

#include <string>
#include <utility>
#include <vector>

// Where and how to send a chat-completions request.
struct OpenAICompatibleConnection {
    // The complete chat-completions URL, used unchanged.
    std::string endpointURL;
    // Sent as a bearer token; neither trimmed nor checked here.
    std::string apiKey;
    // Extra request headers; the fixed headers of the client replace any of the same name.
    std::vector<std::pair<std::string, std::string>> additionalHeaders;

    bool operator==(const OpenAICompatibleConnection&) const = default;
};
