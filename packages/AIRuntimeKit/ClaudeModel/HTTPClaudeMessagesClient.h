#pragma once

#include "ClaudeModel/ClaudeAPIConfiguration.h"
#include "ClaudeModel/ClaudeClient.h"
#include "Support/HTTPTransport.h"

#include <chrono>
#include <cstddef>
#include <string>

// The Claude client over the process's HTTP transport. Holds nothing but the transport,
// the inactivity limit and the endpoint; calls are independent and may overlap.
class HTTPClaudeMessagesClient final : public ClaudeClient {
public:
    explicit HTTPClaudeMessagesClient(
        HTTPTransport& transport,
        std::chrono::milliseconds inactivityTimeout = ClaudeAPIConfiguration::inactivityTimeout,
        std::string messagesURL = std::string(ClaudeAPIConfiguration::messagesURL))
        : transport_(transport), inactivityTimeout_(inactivityTimeout), messagesURL_(std::move(messagesURL))
    {
    }

    AsyncStream<AIModelEvent> stream(ClaudeMessageRequest request, std::string apiKey,
                                     const CancellationToken& parent) override;

    // The longest error body read before its message is extracted.
    static constexpr std::size_t errorBodyLimit = 65'536;

private:
    HTTPTransport& transport_;
    std::chrono::milliseconds inactivityTimeout_;
    std::string messagesURL_;
};
