/*
 * Turns a summary, translation or image-preparation job into the pair of messages sent to a model.
 * Both public methods only choose the instructions and the user content; textRequest then gives
 * them their common shape, so a change to the answer format or tools there reaches both.
 */
#include "AI/OrvaneRequestBuilder.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "OrvaneCore/ImagePreparationPrompt.h"
#include "OrvaneCore/SummaryPromptComposer.h"
#include "OrvaneCore/TranslationPromptComposer.h"
#include "Support/Overloaded.h"

#include <QUrl>

namespace {

AIModelRequest textRequest(std::string instructions, std::vector<AIContentPart> userContent)
{
    return AIModelRequest{
        .messages = {AIMessage::text(AIMessage::Role::system, std::move(instructions)),
                     AIMessage{AIMessage::Role::user, std::move(userContent)}},
        .responseFormat = AIResponseFormat{AIResponseFormat::Text{}},
        .tools = {},
    };
}

} // namespace

AIModelRequest OrvaneRequestBuilder::generationRequest(const OrvaneRequest& request)
{
    // One branch per preference type: a further alternative in the variant will not compile until
    // it gets a composer here.
    const AITextPrompt prompt =
        std::visit(Overloaded{
                       [&](const SummaryPromptPreferences& preferences) {
                           return SummaryPromptComposer::compose(request.sourceText, request.metadata, preferences);
                       },
                       [&](const TranslationPromptPreferences& preferences) {
                           return TranslationPromptComposer::compose(request.sourceText, request.metadata, preferences);
                       },
                   },
                   request.generationMetadata.promptPreferences.value);
    return textRequest(prompt.instructions, {AIContentPart{AIContentPart::Text{prompt.input}}});
}

AIModelRequest OrvaneRequestBuilder::imagePreparationRequest(const std::string& imageDataURL)
{
    // Strict parsing rejects malformed text instead of repairing it. "photo.png" parses but has no
    // scheme, so isRelative() refuses it; "data:image/png;base64,AAAA" passes.
    const QUrl url(QString::fromStdString(imageDataURL), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        throw AIProviderError::invalidRequest("The prepared image URL is invalid.");
    }
    // The original string is sent, not the parsed QUrl, so parsing cannot change its encoding.
    return textRequest(std::string(ImagePreparationPrompt::systemInstructions),
                       {AIContentPart{AIContentPart::Text{std::string(ImagePreparationPrompt::userPrompt)}},
                        AIContentPart{AIImageContent{imageDataURL}}});
}
