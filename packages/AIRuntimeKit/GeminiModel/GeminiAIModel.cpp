#include "GeminiModel/GeminiAIModel.h"

#include "AIRuntimeKit/AIProviderErrorMapping.h"
#include "AIRuntimeKit/TextPieceRelay.h"
#include "GeminiModel/GeminiClientError.h"

GeminiAIModel::GeminiAIModel(AIModelDescriptor descriptor, std::string apiKey, GeminiClient& client)
    : descriptor_(std::move(descriptor)), apiKey_(std::move(apiKey)), client_(client)
{
}

AsyncStream<AIModelEvent> GeminiAIModel::stream(AIModelRequest request, const CancellationToken& parent)
{
    return AsyncStream<AIModelEvent>::make(
        [descriptor = descriptor_, apiKey = apiKey_, client = &client_, request = std::move(request)](auto continuation,
                                                                                                      auto token) {
            auto source = [descriptor, apiKey, client](const ValidatedSingleTurnPrompt& prompt,
                                                       const CancellationToken& token) {
                return client->stream(
                    GeminiGenerationRequest{.model = descriptor.modelIdentifier,
                                            .systemInstruction = prompt.systemInstructions.value_or(""),
                                            .input = prompt.userInput},
                    apiKey, token);
            };
            return streamTextOnlyPrompt(descriptor, request, continuation, token, source,
                                        &GeminiAIModel::providerError);
        },
        parent);
}

std::exception_ptr GeminiAIModel::providerError(std::exception_ptr error, const std::string& provider)
{
    return providerErrorFor<GeminiClientError>(error, provider, OtherErrorMessage::requestNotCompleted);
}
