#include "Plugins/Obsidian/ObsidianPlugin.h"

#include "Plugins/Core/OrvanePluginError.h"
#include "Plugins/Obsidian/ObsidianNoteRenderer.h"
#include "Plugins/Obsidian/ObsidianPluginError.h"
#include "Support/FileOperations.h"

#include <unistd.h>

#include <exception>
#include <optional>
#include <string>

namespace {

// What the note's check and write report back to the main thread: the folder when it was
// found (its path is taken for display even when the write then failed), and the failure.
struct NoteWriteOutcome {
    std::optional<std::filesystem::path> resolvedFolder;
    std::exception_ptr failure;
};

NoteWriteOutcome checkFolderAndWriteNote(const std::string& bookmark, const std::string& fileName,
                                         const std::string& text, const ObsidianPlugin::FolderAccessCheck& canWrite)
{
    NoteWriteOutcome outcome;
    try {
        outcome.resolvedFolder = ObsidianPluginConfiguration::folderOfBookmark(bookmark);
        if (!canWrite(*outcome.resolvedFolder)) {
            throw ObsidianPluginError::accessDenied();
        }
        // A note is saved as any editor saves a new file: readable and writable as the umask allows.
        writeFileAtomically(*outcome.resolvedFolder / fileName, text, maskedByUmask(0666));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

} // namespace

ObsidianPlugin::ObsidianPlugin(std::unique_ptr<ObsidianPluginConfiguration> configuration,
                               FolderAccessCheck canWriteInFolder, SettingsViewFactory makeSettingsView)
    : configuration_(std::move(configuration)), canWriteInFolder_(std::move(canWriteInFolder)),
      configurationChanges_(configuration_->observeWillChange([this] { willChange_ = std::monostate{}; }))
{
    if (makeSettingsView) {
        settingsView_ = makeSettingsView(*this);
    }
}

const OrvanePluginDescriptor& ObsidianPlugin::fixedDescriptor()
{
    static const OrvanePluginDescriptor descriptor{
        .id = OrvanePluginID::obsidian,
        .displayName = "Obsidian",
        .summary = "Save results as Markdown notes",
        .actionTitle = "Save to Obsidian",
        .assetName = "PluginLogoObsidian",
    };
    return descriptor;
}

bool ObsidianPlugin::canWriteInFolderByPermissions(const std::filesystem::path& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

QCoro::Task<> ObsidianPlugin::perform(OrvanePluginExecution execution, CancellationToken)
{
    if (!state().isConfigured()) {
        throw OrvanePluginError::notConfigured(descriptor().displayName);
    }
    // Folder, name and text are fixed before the write starts: a change of folder or a
    // disconnect meanwhile does not reach it, nor does the write undo that change.
    const std::string bookmark = *configuration_->folderBookmark();
    std::string fileName = ObsidianNoteRenderer::fileName(execution.item, execution.output);
    std::string text = ObsidianNoteRenderer::content(execution.item, execution.output);
    const auto lifetime = lifetime_.watcher();
    // A named job: GCC 12 destroys a temporary closure inside a co_await expression twice.
    auto job = [bookmark, fileName = std::move(fileName), text = std::move(text), canWrite = canWriteInFolder_] {
        return checkFolderAndWriteNote(bookmark, fileName, text, canWrite);
    };
    const NoteWriteOutcome outcome = co_await noteWriter_.run(std::move(job));
    if (outcome.resolvedFolder && lifetime.isAlive()) {
        configuration_->adoptResolvedFolder(bookmark, *outcome.resolvedFolder);
    }
    if (outcome.failure) {
        std::rethrow_exception(outcome.failure);
    }
}

void ObsidianPlugin::setAutomaticallySavesResults(bool enabled)
{
    if (enabled && !state().isConfigured()) {
        return;
    }
    configuration_->setAutomaticallySavesResults(enabled);
}

OrvanePluginSettingsModule ObsidianPlugin::settingsModule()
{
    return OrvanePluginSettingsModule{
        .id = OrvanePluginID::obsidian,
        .descriptor = descriptor(),
        .state = state(),
        .automaticallySavesResults = automaticallySavesResults(),
        .settingsView = settingsView_,
    };
}

Subscription ObsidianPlugin::observeWillChange(std::function<void()> observer)
{
    return willChange_.observe([observer = std::move(observer)](const std::monostate&) { observer(); });
}
