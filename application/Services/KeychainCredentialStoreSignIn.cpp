// The sign-in credential's part of the keyring store (Ports/KeychainCredentialStore.h): it knows
// the providers and the credential's JSON, which the port that keyring adapters derive from does not.
#include "Ports/KeychainCredentialStore.h"

#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "Domain/AIProvider.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

std::string KeychainCredentialStore::chatGPTOAuthAccount(AIProvider provider)
{
    return std::string(rawValue(provider)) + ".chatgptOAuth";
}

QCoro::Task<std::optional<ChatGPTOAuthCredential>>
KeychainCredentialStore::chatGPTOAuthCredential(AIProvider provider, CancellationToken cancellation, LockedItem locked)
{
    const auto text = co_await credential(chatGPTOAuthAccount(provider), std::move(cancellation), locked);
    if (!text) {
        co_return std::nullopt;
    }
    // The parser's own message quotes the text it stopped at, which would put part
    // of the secret into a text a person reads.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded()) {
        throw JsonDecodingError("The data is not valid JSON.");
    }
    co_return ChatGPTOAuthCredential::fromJson(json);
}

QCoro::Task<> KeychainCredentialStore::saveChatGPTOAuthCredential(ChatGPTOAuthCredential credential,
                                                                  AIProvider provider)
{
    const CancellationToken never;
    auto account = chatGPTOAuthAccount(provider);
    auto data = compactSortedJson(credential.toJson());
    const auto myTurn = co_await turn(never);
    co_await writeItem(std::move(account), std::move(data), WriteAtExit::finished, never);
}
