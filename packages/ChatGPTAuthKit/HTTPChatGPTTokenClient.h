#pragma once

#include "ChatGPTAuthKit/ChatGPTTokenClient.h"
#include "Support/HTTPTransport.h"

#include <chrono>
#include <cstddef>
#include <string>

// The token client over the process's HTTP transport. Holds nothing but the transport,
// the inactivity limit and the endpoint; the transport must outlive every call.
class HTTPChatGPTTokenClient final : public ChatGPTTokenClient {
public:
    static constexpr std::chrono::milliseconds defaultInactivityTimeout{60'000};
    // The longest part of a refused answer's body that is read and kept.
    static constexpr std::size_t errorBodyLimit = 65'536;

    // `tokenURL` empty: the identity provider's token endpoint.
    explicit HTTPChatGPTTokenClient(HTTPTransport& transport,
                                    std::chrono::milliseconds inactivityTimeout = defaultInactivityTimeout,
                                    std::string tokenURL = {});

    QCoro::Task<ChatGPTTokenResponse> exchange(std::string code, std::string verifier, std::string redirectURI,
                                               CancellationToken token) override;
    QCoro::Task<ChatGPTTokenRefreshResponse> refresh(std::string refreshToken, CancellationToken token) override;

private:
    // Posts the form and returns the body of a 2xx answer; throws the refusal otherwise.
    QCoro::Task<std::string> post(std::string form, CancellationToken token);

    HTTPTransport& transport_;
    std::chrono::milliseconds inactivityTimeout_;
    std::string tokenURL_;
};
