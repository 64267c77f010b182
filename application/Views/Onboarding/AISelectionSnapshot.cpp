#include "Views/Onboarding/AISelectionSnapshot.h"

#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"

#include <variant>

AISelectionSnapshot AISelectionSnapshot::of(const AppPreferencesStore& preferences)
{
    return {preferences.provider(), preferences.openAIAuthMethod()};
}

bool AISelectionSnapshot::restoreIfSignInUnfinished(AppPreferencesStore& preferences,
                                                    const AIConfigurationStore& aiConfiguration) const
{
    const bool chatGPTSignInChosen =
        preferences.provider() == AIProvider::openAI && preferences.openAIAuthMethod() == AIAuthMethod::chatGPTOAuth;
    const bool signedIn =
        std::holds_alternative<ChatGPTConnectionState::Connected>(aiConfiguration.openAIChatGPTConnection().value);
    if (!chatGPTSignInChosen || signedIn) {
        return false;
    }
    preferences.provider.set(provider);
    preferences.openAIAuthMethod.set(authMethod);
    return true;
}
