#pragma once

#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTAuthKit/ChatGPTTokenRefreshResponse.h"
#include "ChatGPTAuthKit/ChatGPTTokenResponse.h"
#include "Support/Date.h"

// Builds the stored credential from a code exchange and merges refreshes into it.
struct ChatGPTOAuthCredentialBuilder {
    ChatGPTOAuthCredentialBuilder() = delete;

    // The credential of a code exchange: its tokens, the identity token's account, e-mail
    // and plan, and the access token's own expiry, else `now` plus a positive
    // `expiresIn`. Throws ChatGPTJWTError or ChatGPTOAuthCredentialBuilderError.
    static ChatGPTOAuthCredential exchanged(const ChatGPTTokenResponse& from, Date now);

    // `stored` with the tokens the refresh answer brought. A new identity token must name
    // the same account and replaces e-mail and plan where it has them; a new access token
    // brings a new expiry. Throws ChatGPTJWTError or ChatGPTOAuthCredentialBuilderError.
    static ChatGPTOAuthCredential refreshed(const ChatGPTOAuthCredential& stored,
                                            const ChatGPTTokenRefreshResponse& with, Date now);
};
