#include "GeminiModel/GeminiAIModel.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/TextPieceRelay.h"
#include "GeminiModel/GeminiClientError.h"
#include "Support/CancellationError.h"
#include "Support/HTTPTransportError.h"

namespace {

using Continuation = AsyncStream<AIModelEvent>::Continuation;

QCoro::Task<> streamModel(AIModelDescriptor descriptor, std::string apiKey, GeminiClient* client,
                          AIModelRequest request, Continuation continuation, CancellationToken token)
{
    std::exception_ptr failure;
    try {
        token.throwIfCancelled();
        const auto prompt = request.validatedSingleTurnPrompt(descriptor);
        // This provider sends text only, whatever the descriptor claims.
        if (prompt.imageURL) {
            throw AIProviderError::unsupportedCapability(descriptor.displayName, "image input");
        }
        GeminiGenerationRequest providerRequest{
            .model = descriptor.modelIdentifier,
            .systemInstruction = prompt.systemInstructions.value_or(""),
            .input = prompt.userInput,
        };
        token.throwIfCancelled();
        auto pieces = client->stream(std::move(providerRequest), apiKey, token);
        co_await relayTextPieces(pieces, continuation, token);
    } catch (...) {
        failure = GeminiAIModel::providerError(std::current_exception(), descriptor.displayName);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

GeminiAIModel::GeminiAIModel(AIModelDescriptor descriptor, std::string apiKey, GeminiClient& client)
    : descriptor_(std::move(descriptor)), apiKey_(std::move(apiKey)), client_(client)
{
}

AsyncStream<AIModelEvent> GeminiAIModel::stream(AIModelRequest request, const CancellationToken& parent)
{
    return AsyncStream<AIModelEvent>::make(
        [descriptor = descriptor_, apiKey = apiKey_, client = &client_, request = std::move(request)](
            auto continuation, auto token) {
            return streamModel(descriptor, apiKey, client, request, continuation, token);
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
    } catch (...) {
        return std::make_exception_ptr(AIProviderError::requestFailed(provider, "The request could not be completed."));
    }
}
