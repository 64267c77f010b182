/*
 * Translates between one connection option and the two preferences that hold it, provider and
 * OpenAI authentication method, with one function for each direction.
 */
#include "Services/AIConnectionOptionSelection.h"

#include "Services/AppPreferencesStore.h"

AIConnectionOption connectionOption(const AppPreferencesStore& preferences)
{
    return connectionOptionFor(preferences.provider(), preferences.openAIAuthMethod());
}

void activate(AIConnectionOption option, AppPreferencesStore& preferences)
{
    preferences.provider.set(providerOf(option));
    if (const auto method = authMethodOf(option)) {
        preferences.openAIAuthMethod.set(*method);
    }
}
