#pragma once

#include "ChatGPTAuthKit/ChatGPTAuthorizationRequest.h"
#include "ChatGPTAuthKit/PKCEPair.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Support/Uuid.h"

#include <optional>
#include <string>

// The ChatGPT sign-in in progress. Every listener event and task of a sign-in carries
// its id and is ignored once another attempt (or none) is current.
struct ChatGPTLoginAttempt {
    Uuid id;
    ChatGPTLoginSource source = ChatGPTLoginSource::onboarding;
    PKCEPair pkce;
    // The OAuth state sent with the authorize request; the callback must return it.
    std::string state;
    // Set once the loopback listener is ready and the redirect URI is known.
    std::optional<ChatGPTAuthorizationRequest> authorizationRequest;

    bool operator==(const ChatGPTLoginAttempt&) const = default;
};
