#pragma once

#include "Domain/AIAuthMethod.h"
#include "Domain/AIProvider.h"
#include "Domain/OutputLanguagePreference.h"
#include "Domain/SummaryLanguagePreference.h"
#include "Domain/SummaryLengthPreference.h"
#include "OrvaneCore/OrvaneAction.h"
#include "Services/OrvaneInterfaceAppearance.h"
#include "Support/StoredPublished.h"
#include "Support/UserDefaults.h"

#include "ChatGPTAuthKit/ChatGPTModel.h"

#include <functional>
#include <string>
#include <vector>

// Every application preference that is not a secret. Each property is read from the
// user defaults once, at construction, with its default, legacy fallback and range
// applied (nothing is written while loading); every assignment publishes and then
// writes the property's value at once. Setters store what they are given: a value
// out of range is corrected at the next start. Main thread only.
class AppPreferencesStore {
public:
    // `systemDefaultLanguage` gives the translation language to use when none is
    // stored, and on reset; it defaults to the desktop's preferred languages.
    explicit AppPreferencesStore(
        UserDefaults& defaults,
        std::function<OutputLanguagePreference()> systemDefaultLanguage = systemDefaultOutputLanguage);
    AppPreferencesStore(const AppPreferencesStore&) = delete;
    AppPreferencesStore& operator=(const AppPreferencesStore&) = delete;

    StoredPublished<double> doubleCopyInterval;
    StoredPublished<AIProvider> provider;
    StoredPublished<std::string> openRouterModelIdentifier;
    StoredPublished<std::string> openAIModelIdentifier;
    StoredPublished<std::string> chatGPTModelIdentifier;
    StoredPublished<std::string> geminiModelIdentifier;
    StoredPublished<std::string> claudeModelIdentifier;
    StoredPublished<AIAuthMethod> openAIAuthMethod;
    StoredPublished<OrvaneAction> defaultAction;
    StoredPublished<std::string> summaryInstructions;
    StoredPublished<SummaryLengthPreference> summaryLength;
    StoredPublished<SummaryLanguagePreference> summaryLanguage;
    StoredPublished<OutputLanguagePreference> translationTargetLanguage;
    StoredPublished<OrvaneInterfaceAppearance> interfaceAppearance;
    StoredPublished<double> resultFontSize;
    StoredPublished<double> unattendedResultTimeout;
    StoredPublished<bool> automaticallyClosesUnattendedResults;
    StoredPublished<bool> sharesAnonymousUsageData;
    StoredPublished<bool> hasCompletedOnboarding;

    // Writes every product default back through its setter, in declaration order;
    // the usage-data choice and the onboarding flag keep their values.
    void resetProductSettings();

    // Keeps the ChatGPT model inside what the signed-in account offers: the account's
    // default model when listed, else its first model. An empty list changes nothing.
    void reconcileChatGPTModelSelection(const std::vector<ChatGPTModel>& models);

    static constexpr double defaultDoubleCopyInterval = 0.3;
    static constexpr double defaultResultFontSize = 15;
    static constexpr double defaultUnattendedResultTimeout = 4;

private:
    std::function<OutputLanguagePreference()> systemDefaultLanguage_;
};
