#pragma once

#include "Domain/AIAuthMethod.h"
#include "Domain/AIProvider.h"

class AIConfigurationStore;
class AppPreferencesStore;

// The connection chosen at one moment: the provider and how OpenAI is reached. The setup
// window and its flow each take one, at different moments, to put the earlier connection back
// when the person chose ChatGPT sign-in without finishing it.
struct AISelectionSnapshot {
    AIProvider provider;
    AIAuthMethod authMethod;

    static AISelectionSnapshot of(const AppPreferencesStore& preferences);

    // Puts this connection back when ChatGPT sign-in is chosen now and nobody is signed in;
    // says whether it did.
    bool restoreIfSignInUnfinished(AppPreferencesStore& preferences, const AIConfigurationStore& aiConfiguration) const;

    bool operator==(const AISelectionSnapshot&) const = default;
};
