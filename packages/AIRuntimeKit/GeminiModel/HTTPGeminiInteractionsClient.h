#pragma once

#include "GeminiModel/GeminiAPIConfiguration.h"
#include "GeminiModel/GeminiClient.h"
#include "Support/HTTPTransport.h"

#include <chrono>
#include <string>

// The Gemini client over the process's HTTP transport. Holds nothing but the transport,
// the endpoint and the inactivity limit; calls are independent and may overlap. The
// key travels in a header only, and no error it reports carries it.
class HTTPGeminiInteractionsClient final : public GeminiClient {
public:
    static constexpr std::chrono::seconds defaultInactivityTimeout{90};
    // The longest error body read before its message is extracted.
    static constexpr std::size_t errorBodyLimit = 65'536;

    explicit HTTPGeminiInteractionsClient(
        HTTPTransport& transport, std::chrono::milliseconds inactivityTimeout = defaultInactivityTimeout,
        std::string endpointURL = std::string(GeminiAPIConfiguration::interactionsStreamURL))
        : transport_(transport), inactivityTimeout_(inactivityTimeout), endpointURL_(std::move(endpointURL))
    {
    }

    AsyncStream<AIModelEvent> stream(GeminiGenerationRequest request, std::string apiKey,
                                     const CancellationToken& parent) override;

private:
    HTTPTransport& transport_;
    std::chrono::milliseconds inactivityTimeout_;
    std::string endpointURL_;
};
