/*
 * Keeps the Notion setup in four published fields, loads them from the user defaults and the
 * keyring, and derives the plug-in's state from them. A keyring call may suspend, so each
 * coroutine takes a lifetime watcher first and touches members afterwards only if the object is
 * still alive. Reads also remember keyRevision_, which save and disconnect raise once the keyring
 * has accepted their change, so an older read drops what it found.
 */
#include "Plugins/Notion/NotionPluginConfiguration.h"

#include "NotionAPIKit/NotionPageID.h"
#include "Plugins/Notion/NotionPluginConfigurationError.h"
#include "Ports/KeychainCredentialStore.h"
#include "Ports/KeychainError.h"
#include "Support/UnicodeText.h"
#include "Support/UserDefaults.h"

NotionPluginConfiguration::NotionPluginConfiguration(KeychainCredentialStore& keychain, UserDefaults& defaults,
                                                     ReadLater readLater)
    : keychain_(keychain), defaults_(defaults)
{
    parentPageID = defaults_.stringReading(parentPageIDKey).value_or("");
    automaticallySavesResults = defaults_.boolReading(automaticallySavesResultsKey);
    // The fields differ in type, so a generic lambda subscribes to each; it drops the value and
    // passes on only the notice.
    const auto forward = [this](auto& property) {
        willChangeForwarding_.push_back(property.observe([this](const auto&) { willChange_ = std::monostate{}; }));
    };
    forward(parentPageID);
    forward(hasAPIKey);
    forward(configurationIssue);
    forward(automaticallySavesResults);
    // This may run after the object is gone, hence the watcher. keyRevision_ is taken when the
    // read starts, not when it is queued, so a save that ended in between does not make the read
    // stale.
    const auto read = [this, watcher = lifetime_.watcher()] {
        if (watcher.isAlive()) {
            // Nobody awaits this task; the coroutine runs on after the task object is dropped. It
            // is static and takes its data as parameters, which live in its own frame and not in
            // this lambda.
            QCoro::Task<> reading = readKeyPresence(this, watcher, keyRevision_);
        }
    };
    if (readLater) {
        readLater(read);
    } else {
        read();
    }
}

QCoro::Task<> NotionPluginConfiguration::readKeyPresence(NotionPluginConfiguration* configuration,
                                                         LifetimeGuard::Watcher watcher, std::uint64_t revision)
{
    // Only whether a key is stored matters here, which a locked keyring tells without asking
    // the person to unlock it: the AI keys' read asks once for all of them.
    try {
        const auto key = co_await configuration->keychain_.credential(
            std::string(apiKeyAccount), CancellationToken(), KeychainCredentialStore::LockedItem::reportLocked);
        if (watcher.isAlive() && configuration->keyRevision_ == revision) {
            configuration->hasAPIKey = key.has_value();
        }
    } catch (const KeychainError& error) {
        if (watcher.isAlive() && configuration->keyRevision_ == revision) {
            if (error.isLocked()) {
                // Being locked still shows that an item is there, so the key counts as stored and
                // no issue is raised.
                configuration->hasAPIKey = true;
            } else {
                configuration->configurationIssue = error.description();
            }
        }
    } catch (const DescribedError& error) {
        if (watcher.isAlive() && configuration->keyRevision_ == revision) {
            configuration->configurationIssue = error.description();
        }
    }
}

OrvanePluginState NotionPluginConfiguration::state() const
{
    // An issue outranks the rest: with a key and a valid page present, a failed keyring read still
    // gives Unavailable.
    if (configurationIssue()) {
        return {OrvanePluginState::Unavailable{*configurationIssue()}};
    }
    if (hasAPIKey() && !parentPageID().empty()) {
        try {
            // Called only for its exception, since the text loaded from the defaults has not been
            // checked before.
            NotionPageID::validated(parentPageID());
            return {OrvanePluginState::Configured{"Parent page configured"}};
        } catch (const DescribedError&) {
            return {OrvanePluginState::Unavailable{"Save a valid Notion parent page again."}};
        }
    }
    return {OrvanePluginState::NeedsSetup{}};
}

QCoro::Task<> NotionPluginConfiguration::save(std::string apiKeyDraft, std::string parentPageReference)
{
    // Checked before the first wait, so a bad reference throws while the key and the page are
    // untouched.
    std::string pageID = NotionPageID::validated(parentPageReference);
    const std::string key = trimmingWhitespaceAndNewlines(apiKeyDraft);
    // A blank draft means keeping the stored key: "  " trims to nothing, and if hasAPIKey is true
    // only the page changes.
    if (!key.empty()) {
        const auto watcher = lifetime_.watcher();
        co_await keychain_.saveCredential(key, std::string(apiKeyAccount));
        if (!watcher.isAlive()) {
            co_return;
        }
        // A read that began at revision 0 and found no key now sees 1 and leaves hasAPIKey true.
        ++keyRevision_;
        hasAPIKey = true;
    } else if (!hasAPIKey()) {
        throw NotionPluginConfigurationError::missingAPIKey();
    }
    parentPageID = pageID;
    // This moves pageID away, so the published field has to take its copy first.
    defaults_.trySet(parentPageIDKey, UserDefaultsValue{std::move(pageID)});
    configurationIssue = std::nullopt;
}

QCoro::Task<> NotionPluginConfiguration::disconnect()
{
    const auto watcher = lifetime_.watcher();
    // The keyring comes first: if it throws, the page, the flags and the switch stay as they were.
    co_await keychain_.deleteCredential(std::string(apiKeyAccount));
    if (!watcher.isAlive()) {
        co_return;
    }
    ++keyRevision_;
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

QCoro::Task<std::string> NotionPluginConfiguration::apiKey()
{
    const auto watcher = lifetime_.watcher();
    const auto revision = keyRevision_;
    // What this read finds speaks for the stored key only if no save or disconnect ended
    // while it waited.
    const auto current = [&] { return watcher.isAlive() && keyRevision_ == revision; };
    std::optional<std::string> key;
    try {
        key = co_await keychain_.credential(std::string(apiKeyAccount));
    } catch (const DescribedError& error) {
        if (current()) {
            configurationIssue = error.description();
        }
        // Thrown even when the read is stale, because this save has no key either way; only the
        // issue is held back.
        throw;
    }
    // An empty stored key counts as a missing one.
    if (!key || key->empty()) {
        if (current()) {
            hasAPIKey = false;
        }
        throw NotionPluginConfigurationError::missingAPIKey();
    }
    // A good read clears the issue of an earlier failure, which lets state() leave Unavailable.
    if (current()) {
        configurationIssue = std::nullopt;
    }
    co_return std::move(*key);
}

Subscription NotionPluginConfiguration::observeWillChange(std::function<void()> observer)
{
    return willChange_.observe([observer = std::move(observer)](const std::monostate&) { observer(); });
}
