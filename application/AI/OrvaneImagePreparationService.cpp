#include "AI/OrvaneImagePreparationService.h"

#include "AI/ImagePreparationError.h"
#include "AI/OrvaneRequestBuilder.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "AIRuntimeKit/AIRuntime.h"
#include "Support/UnicodeText.h"

QCoro::Task<std::string> OrvaneImagePreparationService::prepare(ImagePreparationRequest request,
                                                                CancellationToken token)
{
    // Copied before the first suspension: the service may be gone by the time the
    // caller's task resumes.
    AIRuntime* runtime = &runtime_;
    const OrvaneModelFactory modelFactory = modelFactory_;
    const auto model =
        co_await modelFactory.makeModel(request.generationMetadata, OrvaneModelPurpose::imagePreparation);
    auto modelRequest = OrvaneRequestBuilder::imagePreparationRequest(request.imageDataURL);
    const std::string provider = model->descriptor().displayName;

    std::string answer;
    auto events = runtime->run(std::move(modelRequest), model, token);
    while (true) {
        auto event = co_await events.next();
        if (!event) {
            throw AIProviderError::incompleteResponse(provider);
        }
        token.throwIfCancelled();
        if (const auto* delta = std::get_if<AIRunEvent::TextDelta>(&event->value)) {
            answer += delta->text;
        } else if (std::holds_alternative<AIToolCall>(event->value)) {
            throw AIProviderError::unsupportedCapability(provider, "tool calls during image preparation");
        } else if (std::holds_alternative<AIRunResult>(event->value)) {
            auto trimmed = trimmingWhitespaceAndNewlines(answer);
            if (trimmed.empty()) {
                throw ImagePreparationError::emptyResponse();
            }
            co_return trimmed;
        }
    }
}
