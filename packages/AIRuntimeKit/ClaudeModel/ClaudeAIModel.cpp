#include "ClaudeModel/ClaudeAIModel.h"

#include "AIRuntimeKit/AIProviderErrorMapping.h"
#include "AIRuntimeKit/TextPieceRelay.h"
#include "ClaudeModel/ClaudeAPIConfiguration.h"
#include "ClaudeModel/ClaudeClientError.h"

ClaudeAIModel::ClaudeAIModel(AIModelDescriptor descriptor, std::string apiKey, ClaudeClient& client)
    : descriptor_(std::move(descriptor)), apiKey_(std::move(apiKey)), client_(client)
{
}

AsyncStream<AIModelEvent> ClaudeAIModel::stream(AIModelRequest request, const CancellationToken& parent)
{
    return AsyncStream<AIModelEvent>::make(
        [descriptor = descriptor_, apiKey = apiKey_, client = &client_, request = std::move(request)](auto continuation,
                                                                                                      auto token) {
            auto source = [descriptor, apiKey, client](const ValidatedSingleTurnPrompt& prompt,
                                                       const CancellationToken& token) {
                return client->stream(makeProviderRequest(descriptor, prompt), apiKey, token);
            };
            return streamTextOnlyPrompt(descriptor, request, continuation, token, source, &ClaudeAIModel::mapped);
        },
        parent);
}

ClaudeMessageRequest ClaudeAIModel::makeProviderRequest(const AIModelDescriptor& descriptor,
                                                        const ValidatedSingleTurnPrompt& prompt)
{
    return ClaudeMessageRequest(descriptor.modelIdentifier, prompt.systemInstructions.value_or(""), prompt.userInput,
                                ClaudeAPIConfiguration::maxTokens);
}

std::exception_ptr ClaudeAIModel::mapped(std::exception_ptr error, const std::string& provider)
{
    return providerErrorFor<ClaudeClientError>(error, provider, OtherErrorMessage::requestNotCompleted);
}
