#pragma once

#include "OpenAICompatibleKit/OpenAICompatibleClient.h"
#include "Support/HTTPTransport.h"

#include <chrono>

// The chat-completions client over the process's HTTP transport. Holds nothing but the
// transport and the inactivity limit; calls are independent and may overlap.
class HTTPOpenAICompatibleClient final : public OpenAICompatibleClient {
public:
    static constexpr std::chrono::seconds defaultInactivityTimeout{90};

    explicit HTTPOpenAICompatibleClient(HTTPTransport& transport,
                                        std::chrono::milliseconds inactivityTimeout = defaultInactivityTimeout)
        : transport_(transport), inactivityTimeout_(inactivityTimeout)
    {
    }

    AsyncStream<ChatCompletionStreamEvent> streamChatCompletion(ChatCompletionRequest request,
                                                                OpenAICompatibleConnection connection,
                                                                const CancellationToken& parent) override;

    // The longest error body read before its message is extracted.
    static constexpr std::size_t errorBodyLimit = 65'536;

private:
    HTTPTransport& transport_;
    std::chrono::milliseconds inactivityTimeout_;
};
