#pragma once

#include "AIRuntimeKit/AIModelDescriptor.h"
#include "AIRuntimeKit/AIModelEvent.h"
#include "AIRuntimeKit/AIModelRequest.h"
#include "Support/AsyncStream.h"
#include "Support/CancellationToken.h"

// A provider's model.
//
// `stream` returns at once and does no work before returning; its producer starts on
// the next turn of the event loop. The stream yields any number of text deltas (and,
// where the provider reports them, tool calls and usage), then exactly one completion,
// and then finishes; or it fails at any point before that with an AIProviderError or a
// CancellationError, never anything else. Events are buffered without limit. Stopping
// the stream, or cancelling `parent`, cancels the producer, which yields nothing more.
class AIModel {
public:
    virtual ~AIModel() = default;

    virtual AIModelDescriptor descriptor() const = 0;
    virtual AsyncStream<AIModelEvent> stream(AIModelRequest request, const CancellationToken& parent) = 0;
};
