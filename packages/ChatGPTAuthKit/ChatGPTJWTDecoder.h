#pragma once

#include "ChatGPTAuthKit/ChatGPTIdentityClaims.h"
#include "Support/Date.h"

#include <string_view>

// Reads the payload of the identity provider's JSON Web Tokens. Nothing is verified:
// no signature, issuer or audience check.
struct ChatGPTJWTDecoder {
    ChatGPTJWTDecoder() = delete;

    // The account identifier (required), e-mail and plan of an identity token. Throws
    // ChatGPTJWTError (malformedToken, missingAccountId).
    static ChatGPTIdentityClaims decodeIdentity(std::string_view idToken);

    // The access token's "exp" claim as a date. Throws ChatGPTJWTError (malformedToken,
    // missingExpiration).
    static Date expirationDate(std::string_view accessToken);
};
