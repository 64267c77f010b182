#pragma once

#include "ChatGPTAuthKit/ChatGPTResponsesEvent.h"
#include "ChatGPTAuthKit/ChatGPTResponsesRequest.h"
#include "Support/AsyncStream.h"

#include <string>

// Streams one Responses answer of the signed-in account. The request starts at once
// (on the next turn of the event loop); the stream finishes normally only right after
// delivering `completed` and otherwise fails: ChatGPTResponsesClientError, the
// transport's HTTPTransportError, JsonEncodingError, or CancellationError. A failure the
// backend reports in the stream is delivered as a `failed` event before the stream
// fails with it. Stopping the stream aborts the transfer.
class ChatGPTResponsesClient {
public:
    virtual ~ChatGPTResponsesClient() = default;
    virtual AsyncStream<ChatGPTResponsesEvent> streamResponse(ChatGPTResponsesRequest request, std::string accessToken,
                                                              std::string accountId,
                                                              const CancellationToken& parent) = 0;
};
