#pragma once

#include "Ports/KeychainOperationQueue.h"
#include "Support/CancellationToken.h"
#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

// Declared only: keyring adapters derive from this class without the application's
// headers. Callers of the sign-in operations include both; those operations are defined with
// the model (Services/KeychainCredentialStoreSignIn.cpp), the rest here.
enum class AIProvider;
struct ChatGPTOAuthCredential;

// The application's secrets in the system keyring: one item per account name, all
// under one service name (the application identifier followed by ".ai"). It holds
// the API keys of the key-based providers ("openRouter", "openAI", "gemini",
// "claude"), the ChatGPT sign-in credential ("openAI.chatgptOAuth") and the Notion
// integration key ("plugins.notion.apiKey"). Nothing else keeps a secret.
//
// A keyring may have to ask the person to unlock it, or may not answer at all, so
// every operation is a task awaited on the main thread, and none blocks it. The
// operations run one at a time in the order they were asked for: each takes its place
// in the line when called. Cancelling an operation's token gives up its place, or
// stops it (an unlock prompt it opened is dismissed) and it throws CancellationError.
// Failures throw KeychainError; nothing is retried or repaired. Adapters store bytes;
// the checks on text live here. Main thread only.
//
// A locked keyring is told from a missing item: an item that stays locked throws
// KeychainError::locked, never reads as "nothing stored".
class KeychainCredentialStore {
public:
    explicit KeychainCredentialStore(std::string service) : service_(std::move(service)) {}
    KeychainCredentialStore(const KeychainCredentialStore&) = delete;
    KeychainCredentialStore& operator=(const KeychainCredentialStore&) = delete;
    virtual ~KeychainCredentialStore() = default;

    const std::string& service() const { return service_; }

    // What a read does with an item the keyring keeps locked.
    enum class LockedItem {
        // Asks the person to unlock it (one prompt), then reads it.
        askToUnlock,
        // Throws KeychainError::locked at once: the caller has asked already.
        reportLocked,
    };

    // The stored text exactly as stored (callers trim), or nullopt when the account
    // has no item. Throws KeychainError::invalidCredentialData when the stored bytes
    // are not valid UTF-8, and KeychainError::locked when the item stays locked.
    QCoro::Task<std::optional<std::string>> credential(std::string account,
                                                       CancellationToken cancellation = CancellationToken(),
                                                       LockedItem locked = LockedItem::askToUnlock);

    // Asks the person once to unlock every locked item of the service, so that several
    // reads need one prompt between them; asks nothing when none is locked. Ends when
    // the keyring has answered. A dismissed prompt is no error: the items stay locked.
    QCoro::Task<> unlockCredentials(CancellationToken cancellation = CancellationToken());

    // Stores the value trimmed of white space and line breaks, replacing the
    // account's item; a value that is blank once trimmed deletes the item instead.
    QCoro::Task<> saveCredential(std::string value, std::string account,
                                 CancellationToken cancellation = CancellationToken());

    // Deletes the account's item; an account without one is no error.
    QCoro::Task<> deleteCredential(std::string account, CancellationToken cancellation = CancellationToken());

    // The ChatGPT sign-in of the provider, kept as JSON under the provider's raw value
    // followed by ".chatgptOAuth"; nullopt when there is none. A stored document that
    // does not decode throws JsonDecodingError.
    QCoro::Task<std::optional<ChatGPTOAuthCredential>>
    chatGPTOAuthCredential(AIProvider provider, CancellationToken cancellation = CancellationToken(),
                           LockedItem locked = LockedItem::askToUnlock);
    // Not cancellable, and finished before the program exits once it has begun: a
    // renewed sign-in replaces a refresh token that the server no longer accepts.
    QCoro::Task<> saveChatGPTOAuthCredential(ChatGPTOAuthCredential credential, AIProvider provider);

    static std::string chatGPTOAuthAccount(AIProvider provider);

protected:
    // What happens to a write under way when the program exits.
    enum class WriteAtExit { cancelled, finished };

    // Each is called only when the operation's turn has come, and ends when the keyring
    // has answered; none may block the calling thread.
    // The item's bytes, or nullopt when there is none. Never prompts: an item the keyring
    // keeps locked throws KeychainError::locked.
    virtual QCoro::Task<std::optional<std::string>> readItem(std::string account, CancellationToken cancellation) = 0;
    // One unlock prompt for every locked item of the service; none when nothing is locked.
    // A dismissed prompt ends the call without an error.
    virtual QCoro::Task<> unlockItems(CancellationToken cancellation) = 0;
    // Adds the item, or replaces the bytes of the one already there.
    virtual QCoro::Task<> writeItem(std::string account, std::string data, WriteAtExit atExit,
                                    CancellationToken cancellation) = 0;
    // Removes the item; an absent item is no error.
    virtual QCoro::Task<> removeItem(std::string account, CancellationToken cancellation) = 0;

private:
    // Waits for the operation's turn; throws CancellationError when the store went meanwhile.
    QCoro::Task<KeychainOperationQueue::Turn> turn(CancellationToken cancellation);

    std::string service_;
    KeychainOperationQueue queue_;
    LifetimeGuard lifetime_;
};
