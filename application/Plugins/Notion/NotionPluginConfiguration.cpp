#include "Plugins/Notion/NotionPluginConfiguration.h"

#include "NotionAPIKit/NotionPageID.h"
#include "Plugins/Notion/NotionPluginConfigurationError.h"
#include "Services/KeychainCredentialStore.h"
#include "Support/UnicodeText.h"
#include "Support/UserDefaults.h"

NotionPluginConfiguration::NotionPluginConfiguration(KeychainCredentialStore& keychain, UserDefaults& defaults)
    : keychain_(keychain)
    , defaults_(defaults)
{
    parentPageID = defaults_.stringReading(parentPageIDKey).value_or("");
    automaticallySavesResults = defaults_.boolReading(automaticallySavesResultsKey);
    try {
        hasAPIKey = keychain_.credential(apiKeyAccount).has_value();
    } catch (const DescribedError& error) {
        configurationIssue = error.description();
    }
    const auto forward = [this](auto& property) {
        willChangeForwarding_.push_back(property.observe([this](const auto&) { willChange_ = std::monostate{}; }));
    };
    forward(parentPageID);
    forward(hasAPIKey);
    forward(configurationIssue);
    forward(automaticallySavesResults);
}

OrvanePluginState NotionPluginConfiguration::state() const
{
    if (configurationIssue()) {
        return {OrvanePluginState::Unavailable{*configurationIssue()}};
    }
    if (hasAPIKey() && !parentPageID().empty()) {
        try {
            NotionPageID::validated(parentPageID());
            return {OrvanePluginState::Configured{"Parent page configured"}};
        } catch (const DescribedError&) {
            return {OrvanePluginState::Unavailable{"Save a valid Notion parent page again."}};
        }
    }
    return {OrvanePluginState::NeedsSetup{}};
}

void NotionPluginConfiguration::save(std::string_view apiKeyDraft, std::string_view parentPageReference)
{
    std::string pageID = NotionPageID::validated(parentPageReference);
    const std::string_view key = trimmedOfWhitespaceAndNewlines(apiKeyDraft);
    if (!key.empty()) {
        keychain_.saveCredential(key, apiKeyAccount);
        hasAPIKey = true;
    } else if (!hasAPIKey()) {
        throw NotionPluginConfigurationError::missingAPIKey();
    }
    parentPageID = pageID;
    defaults_.trySet(parentPageIDKey, UserDefaultsValue{std::move(pageID)});
    configurationIssue = std::nullopt;
}

void NotionPluginConfiguration::disconnect()
{
    keychain_.deleteCredential(apiKeyAccount);
    defaults_.remove(parentPageIDKey);
    parentPageID = std::string();
    hasAPIKey = false;
    configurationIssue = std::nullopt;
    storeAutomaticallySavesResults(false);
}

void NotionPluginConfiguration::storeAutomaticallySavesResults(bool enabled)
{
    automaticallySavesResults = enabled;
    defaults_.trySet(automaticallySavesResultsKey, UserDefaultsValue{enabled});
}

std::string NotionPluginConfiguration::apiKey()
{
    std::optional<std::string> key;
    try {
        key = keychain_.credential(apiKeyAccount);
    } catch (const DescribedError& error) {
        configurationIssue = error.description();
        throw;
    }
    if (!key || key->empty()) {
        hasAPIKey = false;
        throw NotionPluginConfigurationError::missingAPIKey();
    }
    configurationIssue = std::nullopt;
    return std::move(*key);
}

Subscription NotionPluginConfiguration::observeWillChange(std::function<void()> observer)
{
    return willChange_.observe([observer = std::move(observer)](const std::monostate&) { observer(); });
}
