#pragma once

#include "Plugins/Core/OrvanePluginState.h"
#include "Support/Published.h"
#include "Support/Subscription.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class UserDefaults;

// The Obsidian plug-in's settings: the folder notes go to, a problem found with it at
// start-up, and the automatic-save switch. The folder is kept as its absolute path (the
// bookmark, as bytes, and the same path as text for display); it must stay an existing
// folder we may write in. Main thread only; the change announcement runs before any of
// the published fields changes.
class ObsidianPluginConfiguration {
public:
    static constexpr std::string_view folderBookmarkKey = "orvane.plugins.obsidian.folderBookmark";
    static constexpr std::string_view folderDisplayPathKey = "orvane.plugins.obsidian.folderDisplayPath";
    static constexpr std::string_view automaticallySavesResultsKey =
        "orvane.plugins.obsidian.automaticallySavesResults";
    static constexpr std::string_view chooseFolderAgainMessage = "Choose the Obsidian folder again.";

    // Loads the three settings and checks the stored folder at once (a folder that is gone
    // becomes `configurationIssue`). `defaults` outlives the configuration.
    explicit ObsidianPluginConfiguration(UserDefaults& defaults);
    ObsidianPluginConfiguration(const ObsidianPluginConfiguration&) = delete;
    ObsidianPluginConfiguration& operator=(const ObsidianPluginConfiguration&) = delete;

    const std::optional<std::string>& folderBookmark() const { return folderBookmark_.value(); }
    const std::optional<std::string>& folderDisplayPath() const { return folderDisplayPath_.value(); }
    const std::optional<std::string>& configurationIssue() const { return configurationIssue_.value(); }
    bool automaticallySavesResults() const { return automaticallySavesResults_.value(); }

    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer);

    // Configured (detail: the folder's own name) while a folder is stored and was found at
    // start-up; unavailable while it was not; else needs setup.
    OrvanePluginState state() const;
    bool hasStoredConfiguration() const;

    // Stores the folder the person chose. Throws ObsidianPluginError (folderUnavailable)
    // and changes nothing when it is not an absolute path of an existing folder. The
    // automatic-save switch keeps its value.
    void setFolder(const std::string& folderPath);
    // Forgets the folder and switches automatic save off; notes already written stay.
    void disconnect();
    // Publishes and stores the switch as given; the rule for switching on is the plug-in's.
    void setAutomaticallySavesResults(bool enabled);

    // The stored folder, checked on the file system (which may block on a stalled network
    // mount). Throws ObsidianPluginError: notConfigured without a folder, folderUnavailable
    // when it is no longer an existing folder. Takes a found folder's path for display.
    std::filesystem::path resolveFolderURL();

    // The blocking part of `resolveFolderURL`, safe on any thread: the folder a bookmark
    // names, when it is an absolute path of an existing folder (links followed).
    static std::filesystem::path folderOfBookmark(std::string_view bookmark);
    // The part of `resolveFolderURL` that follows a successful check, on the main thread:
    // takes `folder`, found for `bookmark`, for display. Changes nothing when another folder,
    // or none, is stored by now (a check that ran while the person chose again or disconnected).
    void adoptResolvedFolder(std::string_view bookmark, const std::filesystem::path& folder);

private:
    template <typename T>
    void forwardWillChange(Published<T>& property);
    void validateStoredFolder();

    UserDefaults& defaults_;
    Published<std::monostate> willChange_;
    std::vector<Subscription> willChangeForwarding_;
    Published<std::optional<std::string>> folderBookmark_;
    Published<std::optional<std::string>> folderDisplayPath_;
    Published<std::optional<std::string>> configurationIssue_;
    Published<bool> automaticallySavesResults_{false};
};
