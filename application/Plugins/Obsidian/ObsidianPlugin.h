#pragma once

#include "Plugins/Core/OrvanePluginModule.h"
#include "Plugins/Obsidian/ObsidianPluginConfiguration.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/SerialWorker.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <variant>

// Saves a result as a Markdown note into the configured folder. Main thread only, except
// the note's check and write, which run on a thread of the plug-in's own (a stalled
// network mount blocks them) and end even when the save is cancelled.
class ObsidianPlugin final : public OrvanePluginModule {
public:
    // Whether the process may create files in a folder; the check a save makes before it
    // writes. Called off the main thread.
    using FolderAccessCheck = std::function<bool(const std::filesystem::path& folder)>;

    // The maker of the plug-in's settings editor, bound to the plug-in; given by the widgets side.
    using SettingsViewFactory = std::function<OrvanePluginSettingsModule::SettingsViewMaker(ObsidianPlugin&)>;

    // Without a settings view factory the plug-in has no editor to offer.
    explicit ObsidianPlugin(std::unique_ptr<ObsidianPluginConfiguration> configuration,
                            FolderAccessCheck canWriteInFolder = canWriteInFolderByPermissions,
                            SettingsViewFactory makeSettingsView = {});

    static const OrvanePluginDescriptor& fixedDescriptor();
    // access(2) for writing and entering the folder.
    static bool canWriteInFolderByPermissions(const std::filesystem::path& folder);

    ObsidianPluginConfiguration& configuration() { return *configuration_; }
    const ObsidianPluginConfiguration& configuration() const { return *configuration_; }

    const OrvanePluginDescriptor& descriptor() const override { return fixedDescriptor(); }
    OrvanePluginState state() const override { return configuration_->state(); }
    bool automaticallySavesResults() const override { return configuration_->automaticallySavesResults(); }
    // Throws OrvanePluginError when not configured, ObsidianPluginError when the folder is
    // gone or closed to us, FileSystemError when the note cannot be written. The token is
    // not heeded: a write that was started is awaited, and one that succeeded counts.
    QCoro::Task<> perform(OrvanePluginExecution execution, CancellationToken token) override;
    void setAutomaticallySavesResults(bool enabled) override;

    OrvanePluginSettingsModule settingsModule() override;
    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer) override;

private:
    std::unique_ptr<ObsidianPluginConfiguration> configuration_;
    FolderAccessCheck canWriteInFolder_;
    OrvanePluginSettingsModule::SettingsViewMaker settingsView_;
    Published<std::monostate> willChange_;
    Subscription configurationChanges_;
    SerialWorker noteWriter_;
    // Declared last: a save that outlives the plug-in sees it gone before any of it is destroyed.
    LifetimeGuard lifetime_;
};
