#pragma once

#include "ChatGPTAuthKit/ChatGPTResponsesClient.h"
#include "Support/HTTPTransport.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Responses client over the process's HTTP transport. Holds nothing but the
// transport, the inactivity limit and the endpoint; calls are independent and may
// overlap; the transport must outlive every call.
class HTTPChatGPTResponsesClient final : public ChatGPTResponsesClient {
public:
    static constexpr std::chrono::milliseconds defaultInactivityTimeout{90'000};
    // The longest part of a refused answer's body that is read and kept.
    static constexpr std::size_t errorBodyLimit = 65'536;

    // `responsesURL` empty: the account backend's Responses endpoint.
    explicit HTTPChatGPTResponsesClient(HTTPTransport& transport,
                                        std::chrono::milliseconds inactivityTimeout = defaultInactivityTimeout,
                                        std::string responsesURL = {});

    AsyncStream<ChatGPTResponsesEvent> streamResponse(ChatGPTResponsesRequest request, std::string accessToken,
                                                      std::string accountId, const CancellationToken& parent) override;

    // The wait in seconds a 429 answer asks for: the body's "retry_after" (inside its
    // "error" object when it has one), else the "Retry-After" header; none without a
    // usable number.
    static std::optional<double> retryAfter(std::string_view body, const std::vector<HTTPRequest::Header>& headers);

private:
    HTTPTransport& transport_;
    std::chrono::milliseconds inactivityTimeout_;
    std::string responsesURL_;
};
