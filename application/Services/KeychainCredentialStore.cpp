#include "Services/KeychainCredentialStore.h"

#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "Domain/AIProvider.h"
#include "Services/KeychainError.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonStyle.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

std::optional<std::string> KeychainCredentialStore::credential(std::string_view account) const
{
    auto data = readItem(account);
    if (data && !isValidUtf8(*data)) {
        throw KeychainError::invalidCredentialData();
    }
    return data;
}

void KeychainCredentialStore::saveCredential(std::string_view value, std::string_view account)
{
    const auto trimmed = trimmingWhitespaceAndNewlines(value);
    if (trimmed.empty()) {
        removeItem(account);
        return;
    }
    writeItem(account, trimmed);
}

void KeychainCredentialStore::deleteCredential(std::string_view account)
{
    removeItem(account);
}

std::string KeychainCredentialStore::chatGPTOAuthAccount(AIProvider provider)
{
    return std::string(rawValue(provider)) + ".chatgptOAuth";
}

std::optional<ChatGPTOAuthCredential> KeychainCredentialStore::chatGPTOAuthCredential(AIProvider provider) const
{
    const auto text = credential(chatGPTOAuthAccount(provider));
    if (!text) {
        return std::nullopt;
    }
    // The parser's own message quotes the text it stopped at, which would put part
    // of the secret into a text a person reads.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded()) {
        throw JsonDecodingError("The data is not valid JSON.");
    }
    return ChatGPTOAuthCredential::fromJson(json);
}

void KeychainCredentialStore::saveChatGPTOAuthCredential(const ChatGPTOAuthCredential& credential,
                                                         AIProvider provider)
{
    writeItem(chatGPTOAuthAccount(provider), compactSortedJson(credential.toJson()));
}
