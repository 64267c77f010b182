/*
 * Checks how a stored request or an image URL becomes the message list sent to a model. Expected
 * values for text are built by calling the prompt composers directly, so these tests pin which
 * composer is chosen and how its output is laid out, not the wording of the prompts. Image
 * requests are compared with the fixed preparation prompts, and bad input is expected to throw
 * before a request is returned.
 */
#include "AIConnectionFixture.h"

#include "AI/OrvaneRequestBuilder.h"
#include "AIRuntimeKit/AIProviderError.h"
#include "OrvaneCore/ImagePreparationPrompt.h"
#include "OrvaneCore/PromptEncodingError.h"
#include "OrvaneCore/SummaryPromptComposer.h"
#include "OrvaneCore/TranslationPromptComposer.h"

#include <gtest/gtest.h>

namespace {

using Role = AIMessage::Role;

// Shared by the built request and the directly composed expectation. The two prompts could differ
// if the metadata did.
const CopyMetadata copied{
    .sourceApplication = CopySourceApplication{.bundleIdentifier = "org.example.Editor", .localizedName = "Editor"},
    .contentType = CopiedContentType::text};

// Fills in what the builder tests do not vary. The item ID is random on each call, yet the
// expected AIModelRequest values still match, so the ID has no part in the result.
OrvaneRequest request(std::string sourceText, OrvanePromptPreferences preferences)
{
    return OrvaneRequest{.itemID = Uuid::random(),
                         .sourceText = std::move(sourceText),
                         .metadata = copied,
                         .generationMetadata =
                             connectionMetadata("openRouter", "apiKey", std::nullopt, std::move(preferences)),
                         .invocationMetadata = {},
                         .requestedAt = Date(0)};
}

// Lays a composed prompt out as the builder should: instructions as the system message first, the
// input as the user message second, plain text as the response format and default options.
AIModelRequest textRequest(const AITextPrompt& prompt)
{
    return AIModelRequest{
        {AIMessage::text(Role::system, prompt.instructions), AIMessage::text(Role::user, prompt.input)},
        AIResponseFormat{AIResponseFormat::Text{}},
        {}};
}

} // namespace

TEST(OrvaneRequestBuilderTest, ChoosesTheComposerByThePromptPreferences)
{
    const SummaryPromptPreferences summary{SummaryPromptLength::long_, "source", "Bullet points."};
    const TranslationPromptPreferences translation{"German"};

    // The version of the metadata says summary; the preferences decide.
    auto translated = request("Guten Tag", {translation});
    translated.generationMetadata.promptVersion = 5;
    EXPECT_EQ(OrvaneRequestBuilder::generationRequest(translated),
              textRequest(TranslationPromptComposer::compose("Guten Tag", copied, translation)));
    // An empty source text is composed like any other and is not refused here.
    EXPECT_EQ(OrvaneRequestBuilder::generationRequest(request("", {summary})),
              textRequest(SummaryPromptComposer::compose("", copied, summary)));
}

TEST(OrvaneRequestBuilderTest, ComposerFailuresPassThrough)
{
    // The byte 0xFF occurs nowhere in valid UTF-8, so the composer cannot encode this text. Its
    // PromptEncodingError must reach the caller with its type intact.
    EXPECT_THROW(OrvaneRequestBuilder::generationRequest(request("\xff", {SummaryPromptPreferences{}})),
                 PromptEncodingError);
}

TEST(OrvaneRequestBuilderTest, AsksForTheImageAfterTheUserPrompt)
{
    // Contains '+', '/' and '=', the base64 characters that URL handling could escape or alter.
    // The URL must arrive in the image part exactly as given.
    const std::string dataURL = "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ+/=";
    const AIModelRequest expected{
        {AIMessage::text(Role::system, std::string(ImagePreparationPrompt::systemInstructions)),
         AIMessage{Role::user,
                   {AIContentPart{AIContentPart::Text{std::string(ImagePreparationPrompt::userPrompt)}},
                    AIContentPart{AIImageContent{dataURL}}}}},
        AIResponseFormat{AIResponseFormat::Text{}},
        {}};
    EXPECT_EQ(OrvaneRequestBuilder::imagePreparationRequest(dataURL), expected);
}

TEST(OrvaneRequestBuilderTest, RefusesATextThatIsNoAbsoluteURL)
{
    // Covers an empty text, texts without a scheme, and URLs with a space in the data or in the
    // host. All of them give the same invalidRequest error.
    for (const char* text : {"", "not a url", "image.jpeg", "data:image/png;base64,ab cd", "http://exa mple.com/"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf<AIProviderError>([&] { OrvaneRequestBuilder::imagePreparationRequest(text); }),
                  AIProviderError::invalidRequest("The prepared image URL is invalid."));
    }
}
