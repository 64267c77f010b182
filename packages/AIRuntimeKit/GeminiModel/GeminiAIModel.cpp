#include "GeminiModel/GeminiAIModel.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/TextPieceRelay.h"
#include "GeminiModel/GeminiClientError.h"
#include "Support/CancellationError.h"
#include "Support/HTTPRequestError.h"
#include "Support/HTTPTransportError.h"

GeminiAIModel::GeminiAIModel(AIModelDescriptor descriptor, std::string apiKey, GeminiClient& client)
    : descriptor_(std::move(descriptor)), apiKey_(std::move(apiKey)), client_(client)
{
}

AsyncStream<AIModelEvent> GeminiAIModel::stream(AIModelRequest request, const CancellationToken& parent)
{
    return AsyncStream<AIModelEvent>::make(
        [descriptor = descriptor_, apiKey = apiKey_, client = &client_, request = std::move(request)](
            auto continuation, auto token) {
            auto source = [descriptor, apiKey, client](const ValidatedSingleTurnPrompt& prompt,
                                                      const CancellationToken& token) {
                return client->stream(GeminiGenerationRequest{.model = descriptor.modelIdentifier,
                                                              .systemInstruction = prompt.systemInstructions.value_or(""),
                                                              .input = prompt.userInput},
                                      apiKey, token);
            };
            return streamTextOnlyPrompt(descriptor, request, continuation, token, source, &GeminiAIModel::providerError);
        },
        parent);
}

std::exception_ptr GeminiAIModel::providerError(std::exception_ptr error, const std::string& provider)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return std::make_exception_ptr(CancellationError());
    } catch (const AIProviderError&) {
        return error;
    } catch (const GeminiClientError& clientError) {
        if (std::holds_alternative<GeminiClientError::IncompleteStream>(clientError.reason())) {
            return std::make_exception_ptr(AIProviderError::incompleteResponse(provider));
        }
        return std::make_exception_ptr(AIProviderError::requestFailed(provider, clientError.description()));
    } catch (const HTTPTransportError&) {
        return std::make_exception_ptr(AIProviderError::unreachable(provider));
    } catch (const HTTPRequestError& refused) {
        return std::make_exception_ptr(AIProviderError::requestFailed(provider, refused.description()));
    } catch (...) {
        return std::make_exception_ptr(AIProviderError::requestFailed(provider, "The request could not be completed."));
    }
}
