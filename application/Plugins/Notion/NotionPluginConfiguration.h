#pragma once

#include "Plugins/Core/OrvanePluginState.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Subscription.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KeychainCredentialStore;
class UserDefaults;

// Where Notion pages go and with which key: the parent page and the automatic-save switch
// in the user defaults, the integration key in the keyring (read afresh for each save, never
// kept in memory). Main thread only. Defaults calls are synchronous; keyring calls are
// awaited, and what a read learns after its wait never undoes a save or a disconnect
// that ended meanwhile.
class NotionPluginConfiguration {
public:
    static constexpr std::string_view parentPageIDKey = "orvane.plugins.notion.parentPageID";
    static constexpr std::string_view automaticallySavesResultsKey = "orvane.plugins.notion.automaticallySavesResults";
    static constexpr std::string_view apiKeyAccount = "plugins.notion.apiKey";

    // Runs the work it is given at some later moment.
    using ReadLater = std::function<void(std::function<void()>)>;

    // Starts reading the keyring once (an unlock prompt waits), at once or, given `readLater`,
    // when it runs the read; a failure becomes the issue.
    NotionPluginConfiguration(KeychainCredentialStore& keychain, UserDefaults& defaults, ReadLater readLater = {});
    NotionPluginConfiguration(const NotionPluginConfiguration&) = delete;
    NotionPluginConfiguration& operator=(const NotionPluginConfiguration&) = delete;

    // The canonical parent page ID, or empty.
    Published<std::string> parentPageID;
    Published<bool> hasAPIKey{false};
    // The text of the last failure to read the keyring.
    Published<std::optional<std::string>> configurationIssue;
    Published<bool> automaticallySavesResults{false};

    OrvanePluginState state() const;

    // Stores the page (any reference that holds a page ID) and, when one was typed, the key.
    // Throws NotionPageIDError, NotionPluginConfigurationError or the keyring's error, and
    // then nothing has changed.
    QCoro::Task<> save(std::string apiKeyDraft, std::string parentPageReference);
    // Forgets the key, the page and the switch. Throws the keyring's error, and then nothing
    // has changed.
    QCoro::Task<> disconnect();
    // Sets and stores the switch as it is; the plug-in decides whether it may go on.
    void storeAutomaticallySavesResults(bool enabled);
    // The stored key for one save. Throws NotionPluginConfigurationError when it is gone
    // (the key flag drops), or the keyring's error (which becomes the issue).
    QCoro::Task<std::string> apiKey();

    // Runs just before any of the four published fields changes.
    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer);

private:
    static QCoro::Task<> readKeyPresence(NotionPluginConfiguration* configuration, LifetimeGuard::Watcher watcher,
                                         std::uint64_t revision);

    KeychainCredentialStore& keychain_;
    UserDefaults& defaults_;
    Published<std::monostate> willChange_;
    std::vector<Subscription> willChangeForwarding_;
    // Counts the saves and disconnects that changed the stored key.
    std::uint64_t keyRevision_ = 0;
    LifetimeGuard lifetime_;
};
