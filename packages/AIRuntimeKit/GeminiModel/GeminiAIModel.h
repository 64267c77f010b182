#pragma once

#include "AIRuntimeKit/AIModel.h"
#include "GeminiModel/GeminiClient.h"

#include <exception>
#include <string>

// A Gemini model reached with the user's API key. Each stream validates the request as
// a single turn, refuses an image, sends one interactions request through the shared
// client and turns every failure into an AIProviderError naming the descriptor's
// display name, or a CancellationError. It never retries.
class GeminiAIModel final : public AIModel {
public:
    // The client is shared by every such model and must outlive them.
    GeminiAIModel(AIModelDescriptor descriptor, std::string apiKey, GeminiClient& client);

    AIModelDescriptor descriptor() const override { return descriptor_; }
    AsyncStream<AIModelEvent> stream(AIModelRequest request, const CancellationToken& parent) override;

    // The error that ends the stream, for any error the validation or the client raised.
    static std::exception_ptr providerError(std::exception_ptr error, const std::string& provider);

private:
    AIModelDescriptor descriptor_;
    std::string apiKey_;
    GeminiClient& client_;
};
