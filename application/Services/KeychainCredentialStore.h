#pragma once

#include <optional>
#include <string>
#include <string_view>

// Declared only: keyring adapters derive from this class without the application's
// headers. Callers of the sign-in operations include both.
enum class AIProvider;
struct ChatGPTOAuthCredential;

// The application's secrets in the system keyring: one item per account name, all
// under one service name (the application identifier followed by ".ai"). It holds
// the API keys of the key-based providers ("openRouter", "openAI", "gemini",
// "claude"), the ChatGPT sign-in credential ("openAI.chatgptOAuth") and the Notion
// integration key ("plugins.notion.apiKey"). Nothing else keeps a secret.
//
// Every call is synchronous and made on the main thread; a keyring that has to be
// unlocked first waits for the person. Failures throw KeychainError; nothing is
// retried or repaired. Adapters store bytes; the checks on text live here.
class KeychainCredentialStore {
public:
    explicit KeychainCredentialStore(std::string service) : service_(std::move(service)) {}
    KeychainCredentialStore(const KeychainCredentialStore&) = delete;
    KeychainCredentialStore& operator=(const KeychainCredentialStore&) = delete;
    virtual ~KeychainCredentialStore() = default;

    const std::string& service() const { return service_; }

    // The stored text exactly as stored (callers trim), or nullopt when the account
    // has no item. Throws KeychainError::invalidCredentialData when the stored bytes
    // are not valid UTF-8.
    std::optional<std::string> credential(std::string_view account) const;

    // Stores the value trimmed of white space and line breaks, replacing the
    // account's item; a value that is blank once trimmed deletes the item instead.
    void saveCredential(std::string_view value, std::string_view account);

    // Deletes the account's item; an account without one is no error.
    void deleteCredential(std::string_view account);

    // The ChatGPT sign-in of the provider, kept as JSON under the provider's raw value
    // followed by ".chatgptOAuth"; nullopt when there is none. A stored document that
    // does not decode throws JsonDecodingError.
    std::optional<ChatGPTOAuthCredential> chatGPTOAuthCredential(AIProvider provider) const;
    void saveChatGPTOAuthCredential(const ChatGPTOAuthCredential& credential, AIProvider provider);

    static std::string chatGPTOAuthAccount(AIProvider provider);

protected:
    // The item's bytes, or nullopt when there is none.
    virtual std::optional<std::string> readItem(std::string_view account) const = 0;
    // Adds the item, or replaces the bytes of the one already there.
    virtual void writeItem(std::string_view account, std::string_view data) = 0;
    // Removes the item; an absent item is no error.
    virtual void removeItem(std::string_view account) = 0;

private:
    std::string service_;
};
