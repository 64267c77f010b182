#pragma once

#include "ChatGPTAuthKit/ChatGPTTokenRefreshResponse.h"
#include "ChatGPTAuthKit/ChatGPTTokenResponse.h"
#include "Support/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <string>

// The two grants of the identity provider's token endpoint. Failures are
// ChatGPTTokenClientError, the transport's HTTPTransportError (no connection, no data
// within the inactivity limit) or CancellationError. Each call is one independent
// request; calls may overlap.
class ChatGPTTokenClient {
public:
    virtual ~ChatGPTTokenClient() = default;

    // Turns the callback's code into tokens, with the verifier and redirect URI of the
    // attempt's authorization request.
    virtual QCoro::Task<ChatGPTTokenResponse> exchange(std::string code, std::string verifier, std::string redirectURI,
                                                       CancellationToken token) = 0;
    // Renews the tokens with the stored refresh token.
    virtual QCoro::Task<ChatGPTTokenRefreshResponse> refresh(std::string refreshToken, CancellationToken token) = 0;
};
