#pragma once

#include "AIRuntimeKit/AIModel.h"
#include "OpenAICompatibleKit/OpenAICompatibleClient.h"
#include "OpenAICompatibleKit/OpenAICompatibleConnection.h"

// A model behind any chat-completions endpoint (OpenAI, OpenRouter). Each stream
// validates the request as a single turn, sends one chat-completions request through
// the shared client and turns every failure into an AIProviderError naming the
// descriptor's display name, or a CancellationError. It never retries.
class OpenAICompatibleAIModel final : public AIModel {
public:
    // The client is shared by every such model and must outlive them.
    OpenAICompatibleAIModel(AIModelDescriptor descriptor, OpenAICompatibleConnection connection,
                            OpenAICompatibleClient& client);

    AIModelDescriptor descriptor() const override { return descriptor_; }
    AsyncStream<AIModelEvent> stream(AIModelRequest request, const CancellationToken& parent) override;

    // The one chat-completions request for a validated prompt: always a system message
    // (empty without instructions), then the user input, with the image when there is one.
    static ChatCompletionRequest makeProviderRequest(const AIModelDescriptor& descriptor,
                                                     const ValidatedSingleTurnPrompt& prompt);

    // The error that ends the stream, for any error the validation or the client raised.
    static std::exception_ptr mapped(std::exception_ptr error, const std::string& provider);

private:
    AIModelDescriptor descriptor_;
    OpenAICompatibleConnection connection_;
    OpenAICompatibleClient& client_;
};
