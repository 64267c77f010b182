#include "Services/OrvaneRequestFactory.h"

#include "Services/AppPreferencesStore.h"

#include <string>

namespace {

// The prompt versions recorded with each action. They equal the composers' current
// versions and are kept here as constants on purpose: metadata names the version the
// request is made for, not whatever a composer might say later.
constexpr std::int64_t summaryPromptVersion = 5;
constexpr std::int64_t translationPromptVersion = 4;

std::string modelIdentifier(const AppPreferencesStore& preferences, AIProvider provider, AIAuthMethod method)
{
    switch (provider) {
    case AIProvider::openRouter: return preferences.openRouterModelIdentifier();
    case AIProvider::openAI:
        return method == AIAuthMethod::chatGPTOAuth ? preferences.chatGPTModelIdentifier()
                                                    : preferences.openAIModelIdentifier();
    case AIProvider::gemini: return preferences.geminiModelIdentifier();
    case AIProvider::claude: return preferences.claudeModelIdentifier();
    }
    return {};
}

// The prompt name of the chosen output language, or "source" for the source's own.
std::string summaryLanguage(const AppPreferencesStore& preferences)
{
    if (const auto language = fromRawValue<OutputLanguagePreference>(preferences.summaryLanguage().rawValue())) {
        return std::string(promptName(*language));
    }
    return std::string(SummaryLanguagePreference::sourceRawValue);
}

} // namespace

OrvaneGenerationMetadata OrvaneRequestFactory::generationMetadata(OrvaneAction action) const
{
    const auto& preferences = *preferences_;
    const AIProvider provider = preferences.provider();
    // Only OpenAI has a choice of method; every other connection uses its API key.
    const AIAuthMethod method = provider == AIProvider::openAI ? preferences.openAIAuthMethod() : AIAuthMethod::apiKey;

    OrvaneGenerationMetadata metadata{
        .providerIdentifier = std::string(rawValue(provider)),
        .authMethodIdentifier = std::string(rawValue(method)),
        .modelIdentifier = modelIdentifier(preferences, provider, method),
    };
    switch (action) {
    case OrvaneAction::summarize:
        metadata.promptVersion = summaryPromptVersion;
        metadata.promptPreferences.value = SummaryPromptPreferences{
            .length = promptLength(preferences.summaryLength()),
            .language = summaryLanguage(preferences),
            .additionalInstructions = preferences.summaryInstructions(),
        };
        break;
    case OrvaneAction::translate:
        metadata.promptVersion = translationPromptVersion;
        metadata.promptPreferences.value = TranslationPromptPreferences{
            .targetLanguage = std::string(promptName(preferences.translationTargetLanguage())),
        };
        break;
    }
    return metadata;
}
