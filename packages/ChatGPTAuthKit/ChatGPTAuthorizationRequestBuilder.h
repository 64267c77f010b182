#pragma once

#include "ChatGPTAuthKit/ChatGPTAuthorizationRequest.h"
#include "ChatGPTAuthKit/PKCEPair.h"

#include <string>

// Builds the authorize URL of a sign-in attempt.
struct ChatGPTAuthorizationRequestBuilder {
    ChatGPTAuthorizationRequestBuilder() = delete;

    // The authorize endpoint with its nine query items in a fixed order (not sorted).
    static ChatGPTAuthorizationRequest makeRequest(const PKCEPair& pkce, const std::string& state,
                                                   const std::string& redirectURI);
};
