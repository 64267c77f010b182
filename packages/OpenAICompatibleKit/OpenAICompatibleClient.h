#pragma once

#include "OpenAICompatibleKit/ChatCompletionRequest.h"
#include "OpenAICompatibleKit/ChatCompletionStreamEvent.h"
#include "OpenAICompatibleKit/OpenAICompatibleConnection.h"
#include "Support/AsyncStream.h"

// Streams one chat completion. The request starts at once (on the next turn of the
// event loop); the stream finishes normally only after delivering the completion and
// otherwise fails: OpenAICompatibleClientError, the transport's HTTPTransportError,
// JsonEncodingError, or CancellationError. Stopping the stream aborts the transfer.
class OpenAICompatibleClient {
public:
    virtual ~OpenAICompatibleClient() = default;
    virtual AsyncStream<ChatCompletionStreamEvent> streamChatCompletion(ChatCompletionRequest request,
                                                                        OpenAICompatibleConnection connection,
                                                                        const CancellationToken& parent) = 0;
};
