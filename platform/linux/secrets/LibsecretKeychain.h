#pragma once

#include "Ports/KeychainCredentialStore.h"
#include "Support/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// libsecret's and GLib's types, declared only: the header stays free of their headers.
struct _GHashTable;
struct _SecretService;

// The credential store on the freedesktop Secret Service (GNOME Keyring, KWallet),
// through libsecret. Each account is one item in the default collection, found by
// the schema "org.orvane.Orvane.Credential" with the attributes "service" and
// "account"; its secret is the stored bytes. Saving an account that has an item
// replaces that item's secret, so there is never more than one. A read never prompts: an
// item of a locked collection throws KeychainError::locked, and unlockItems() asks once
// for all of the service's locked items.
//
// The libsecret calls are asynchronous and run on a thread of the store's own, with a
// GLib main loop, so the main thread never waits for the service: not for a service
// that does not answer, nor for an unlock prompt. A call the service leaves unanswered
// for 30 seconds (on `clock`) fails with KeychainError::unanswered; once the service
// shows a prompt, the call waits for the person. Cancelling a call dismisses its
// prompt.
//
// There is no other storage: without a Secret Service every call throws
// KeychainError, "Keyring error: " followed by the service's message.
class LibsecretKeychain final : public KeychainCredentialStore {
public:
    static constexpr std::chrono::seconds answerTimeout{30};
    // How long the end of the store waits for a sign-in credential being written.
    static constexpr std::chrono::seconds credentialWriteAtExit{3};

    // `clock` must outlive the store.
    LibsecretKeychain(std::string service, Clock& clock);
    // Cancels every call under way (a write of the sign-in credential gets up to three
    // seconds to end first) and ends the thread; a thread that does not end at once is
    // left to the end of the process rather than waited for.
    ~LibsecretKeychain() override;

    struct Worker;
    struct Call;

protected:
    QCoro::Task<std::optional<std::string>> readItem(std::string account, CancellationToken cancellation) override;
    QCoro::Task<> writeItem(std::string account, std::string data, WriteAtExit atExit,
                            CancellationToken cancellation) override;
    QCoro::Task<> removeItem(std::string account, CancellationToken cancellation) override;
    QCoro::Task<> unlockItems(CancellationToken cancellation) override;

private:
    std::shared_ptr<Call> begin(WriteAtExit atExit);
    // Runs `operation` on the worker with the opened service and the account's attributes
    // (every item of the service's without one); the operation's completion settles the
    // call and ends it on the worker.
    void startOnWorker(const std::shared_ptr<Call>& call, std::optional<std::string> account,
                       std::function<void(Worker*, _SecretService*, _GHashTable*)> operation);
    // Fails the call once it has gone unanswered for 30 seconds; ends when the call ends.
    static QCoro::Task<> watchForAnswer(Clock* clock, std::shared_ptr<Call> call);
    static QCoro::Task<std::optional<std::string>> finish(Clock* clock, std::shared_ptr<Call> call,
                                                          CancellationToken cancellation);

    Clock& clock_;
    std::shared_ptr<Worker> worker_;
    std::vector<std::weak_ptr<Call>> calls_;
};
