#include "Services/AIConfigurationStore.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "Services/KeychainCredentialStore.h"
#include "Support/DescribedError.h"
#include "Support/RawValue.h"
#include "Support/UnicodeText.h"

AIConfigurationStore::AIConfigurationStore(KeychainCredentialStore& keychain, ChatGPTTokenClient& tokenClient,
                                           ChatGPTModelsClient& modelsClient)
    : chatGPTModels(ChatGPTModel::fallbackModels())
    , keychain_(keychain)
    , tokenClient_(tokenClient)
    , modelsClient_(modelsClient)
{
    readStoredCredentials();
}

void AIConfigurationStore::readStoredCredentials()
{
    std::set<AIProvider> configured;
    for (const auto provider : allCases<AIProvider>()) {
        // One unreadable item leaves the others loaded; the last failure is the one shown.
        try {
            const auto stored = keychain_.credential(rawValue(provider));
            if (stored && !trimmingWhitespaceAndNewlines(*stored).empty()) {
                configured.insert(provider);
            }
        } catch (const DescribedError& error) {
            reportError(error.description());
        }
    }
    configuredTokenProviders = std::move(configured);

    // The expiry is not looked at here: an expired credential is renewed when an access
    // token is asked for.
    try {
        if (const auto credential = keychain_.chatGPTOAuthCredential(AIProvider::openAI)) {
            openAIChatGPTConnection = ChatGPTConnectionState{
                ChatGPTConnectionState::Connected{.email = credential->email, .planType = credential->planType}};
        }
    } catch (const DescribedError& error) {
        reportError(error.description());
    }
}

bool AIConfigurationStore::hasUsableToken(AIProvider provider) const
{
    if (configuredTokenProviders().contains(provider)) {
        return true;
    }
    const auto draft = tokenDrafts().find(provider);
    return draft != tokenDrafts().end() && !trimmingWhitespaceAndNewlines(draft->second).empty();
}

void AIConfigurationStore::setTokenDraft(AIProvider provider, std::string text)
{
    setDraft(provider, std::move(text));
    feedback = std::nullopt;
}

bool AIConfigurationStore::saveToken(AIProvider provider, bool requiresValue)
{
    const auto found = tokenDrafts().find(provider);
    const auto draft = found == tokenDrafts().end() ? std::string() : trimmingWhitespaceAndNewlines(found->second);
    const auto name = std::string(displayName(provider));
    const bool configured = configuredTokenProviders().contains(provider);

    if (draft.empty() && configured) {
        reportSuccess(name + " is already configured.");
        return true;
    }
    if (draft.empty() && requiresValue) {
        reportError("Enter the " + name + " API key to continue.");
        return false;
    }

    // A blank draft deletes the stored item.
    try {
        keychain_.saveCredential(draft, rawValue(provider));
    } catch (const DescribedError& error) {
        reportError(error.description());
        return false;
    }
    setDraft(provider, std::string());
    auto providers = configuredTokenProviders();
    if (draft.empty()) {
        providers.erase(provider);
        configuredTokenProviders = std::move(providers);
        reportSuccess("Token removed from the keyring.");
    } else {
        providers.insert(provider);
        configuredTokenProviders = std::move(providers);
        reportSuccess(name + " token saved in the keyring.");
    }
    return true;
}

void AIConfigurationStore::removeToken(AIProvider provider)
{
    try {
        keychain_.deleteCredential(rawValue(provider));
    } catch (const DescribedError& error) {
        reportError(error.description());
        return;
    }
    setDraft(provider, std::string());
    auto providers = configuredTokenProviders();
    providers.erase(provider);
    configuredTokenProviders = std::move(providers);
    reportSuccess(std::string(displayName(provider)) + " token removed from the keyring.");
}

void AIConfigurationStore::discardTokenDrafts()
{
    tokenDrafts = std::map<AIProvider, std::string>{};
}

bool AIConfigurationStore::hasUsableConnection(AIConnectionOption option) const
{
    if (option == AIConnectionOption::chatGPT) {
        return std::holds_alternative<ChatGPTConnectionState::Connected>(openAIChatGPTConnection().value);
    }
    return configuredTokenProviders().contains(providerOf(option));
}

void AIConfigurationStore::disconnectChatGPT()
{
    cancelCredentialRefresh();
    try {
        keychain_.deleteCredential(KeychainCredentialStore::chatGPTOAuthAccount(AIProvider::openAI));
    } catch (const DescribedError& error) {
        reportError(error.description());
        return;
    }
    feedback = std::nullopt;
    openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
}

void AIConfigurationStore::cancelCredentialRefresh()
{
    if (credentialRefreshCancellation_) {
        credentialRefreshCancellation_->cancel();
    }
    credentialRefreshCancellation_.reset();
    credentialRefreshID_.reset();
}

void AIConfigurationStore::reportError(const std::string& message)
{
    feedback = CredentialFeedback{.message = message, .isError = true};
}

void AIConfigurationStore::reportSuccess(std::string message)
{
    feedback = CredentialFeedback{.message = std::move(message), .isError = false};
}

void AIConfigurationStore::setDraft(AIProvider provider, std::string text)
{
    auto drafts = tokenDrafts();
    drafts.insert_or_assign(provider, std::move(text));
    tokenDrafts = std::move(drafts);
}

std::string AIConfigurationStore::savedToken(AIProvider provider) const
{
    const auto stored = keychain_.credential(rawValue(provider));
    auto trimmed = stored ? trimmingWhitespaceAndNewlines(*stored) : std::string();
    if (trimmed.empty()) {
        throw AIProviderError::authenticationRequired(std::string(displayName(provider)));
    }
    return trimmed;
}
