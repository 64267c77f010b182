#pragma once

#include "AIRuntimeKit/AIModel.h"
#include "AIRuntimeKit/ValidatedSingleTurnPrompt.h"
#include "ClaudeModel/ClaudeClient.h"

#include <exception>
#include <string>

// A Claude model reached with an API key. Each stream validates the request as a
// single turn, refuses an image (this provider sends text only), sends one Messages
// request through the shared client and turns every failure into an AIProviderError
// naming the descriptor's display name, or a CancellationError. It never retries.
class ClaudeAIModel final : public AIModel {
public:
    // The client is shared by every such model and must outlive them.
    ClaudeAIModel(AIModelDescriptor descriptor, std::string apiKey, ClaudeClient& client);

    AIModelDescriptor descriptor() const override { return descriptor_; }
    AsyncStream<AIModelEvent> stream(AIModelRequest request, const CancellationToken& parent) override;

    // The one Messages request for a text-only validated prompt; the system text is
    // empty without instructions.
    static ClaudeMessageRequest makeProviderRequest(const AIModelDescriptor& descriptor,
                                                    const ValidatedSingleTurnPrompt& prompt);

    // The error that ends the stream, for any error the validation or the client raised.
    static std::exception_ptr mapped(std::exception_ptr error, const std::string& provider);

private:
    AIModelDescriptor descriptor_;
    std::string apiKey_;
    ClaudeClient& client_;
};
