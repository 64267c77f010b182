/*
 * Tests the Obsidian plug-in and its configuration against an in-memory settings store and real
 * temporary folders. Choosing a folder stores a bookmark and a display path, from which the
 * plug-in's state follows; a save then checks the folder and writes one Markdown note into it.
 * Saves are coroutine tasks that the tests drive with runTask, and errors come out of that call.
 * Helpers hold a save at its access check, change the umask or pick out the expected error type.
 * The settings store is declared before the plug-in that works on it, so it outlives the plug-in.
 */
#include "fake/InMemoryUserDefaults.h"
#include "App/OrvanePluginFactory.h"
#include "ObsidianTestRecords.h"
#include "Plugins/Core/OrvanePluginError.h"
#include "Plugins/Obsidian/ObsidianNoteRenderer.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Plugins/Obsidian/ObsidianPluginError.h"
#include "Plugins/Obsidian/UI/ObsidianSettingsEditor.h"
#include "RunTask.h"
#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using Configuration = ObsidianPluginConfiguration;
using Kind = ObsidianPluginError::Kind;

// A stored bookmark is the folder's path as raw data, a different kind of value from the string
// stored as the display path. Comparing with the wrong kind would not match.
UserDefaultsValue bookmarkOf(const std::filesystem::path& folder)
{
    return UserDefaultsValue{UserDefaultsValue::Data{folder.string()}};
}

// The configuration works on the caller's store, which is why tests can read back from it what the
// plug-in wrote. The default access check looks at the real folder; a test passes its own to
// refuse or delay a save.
std::unique_ptr<ObsidianPlugin>
makePlugin(UserDefaults& defaults,
           ObsidianPlugin::FolderAccessCheck access = ObsidianPlugin::canWriteInFolderByPermissions)
{
    return std::make_unique<ObsidianPlugin>(std::make_unique<Configuration>(defaults), std::move(access),
                                            OrvanePluginFactory::obsidianSettingsView);
}

OrvanePluginExecution testExecution(std::string text = "# Weekly notes\nBody")
{
    return OrvanePluginExecution{obsidianTestItem(), obsidianTestOutput(std::move(text))};
}

// Lists hidden entries too, so a temporary file left behind by a save would show up. The order of
// a directory iterator is unspecified, so a comparison with a list is only dependable for a single
// entry.
std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Runs the task and returns the error it threw. An error of another type is not caught here and
// goes on to the test, so the template argument is itself part of what is checked.
template <typename Error>
Error errorOf(QCoro::Task<>&& task)
{
    try {
        runTask(std::move(task));
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "the save did not fail as expected";
    // There is no error to return at this point, so the test body is left by an exception. It is
    // thrown outside the try block and cannot be taken for the expected error.
    throw std::logic_error("no error");
}

// An access check that waits until the test lets it answer, so a save stays under way
// while the test changes the configuration. Lets it go at the latest when destroyed.
class HeldAccessCheck {
public:
    // The future is taken from the promise, so release_ has to stay declared before released_:
    // members are initialised in the order of their declaration.
    HeldAccessCheck() : released_(release_->get_future().share()) {}
    HeldAccessCheck(const HeldAccessCheck&) = delete;
    HeldAccessCheck& operator=(const HeldAccessCheck&) = delete;
    ~HeldAccessCheck() { release(); }

    ObsidianPlugin::FolderAccessCheck check() const
    {
        // The callable takes its own copy of the shared future and does not refer to this object.
        // It blocks the thread it runs on, so release must be called from another one. Once
        // released, later calls pass straight through to the real permission check.
        return [released = released_](const std::filesystem::path& folder) {
            released.wait();
            return ObsidianPlugin::canWriteInFolderByPermissions(folder);
        };
    }

    void release()
    {
        // Setting a promise twice throws, and the destructor calls this again after a test has
        // already released the check. The flag is a plain bool, so calls must come from one
        // thread.
        if (!releasedYet_) {
            releasedYet_ = true;
            release_->set_value();
        }
    }

private:
    std::shared_ptr<std::promise<void>> release_ = std::make_shared<std::promise<void>>();
    std::shared_future<void> released_;
    bool releasedYet_ = false;
};

// Sets the process's umask for one test and puts the earlier one back.
class UmaskOverride {
public:
    // umask has no call that only reads: it sets the new mask and returns the old one, which is
    // kept here for the destructor. The mask belongs to the process, so files made on other
    // threads are affected as well.
    explicit UmaskOverride(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskOverride() { ::umask(previous_); }

private:
    mode_t previous_;
};

} // namespace

TEST(ObsidianPluginConfiguration, ChoosingAFolderConfiguresItAndKeepsTheSwitch)
{
    const TemporaryFolder parent;
    const auto vault = parent / "My Vault";
    std::filesystem::create_directory(vault);
    // The switch is already on in the store although no folder is, so the test can tell whether
    // choosing a folder touches it.
    InMemoryUserDefaults defaults(
        {{std::string(Configuration::automaticallySavesResultsKey), UserDefaultsValue{true}}});
    Configuration configuration(defaults);
    EXPECT_EQ(configuration.state(), OrvanePluginState{OrvanePluginState::NeedsSetup{}});
    EXPECT_FALSE(configuration.hasStoredConfiguration());

    // The path of a folder ending in a slash has an empty last part. The expected name "My Vault"
    // and the stored path without the slash show that the slash is removed before either is
    // derived.
    configuration.setFolder(vault.string() + "/");

    EXPECT_EQ(configuration.state(), OrvanePluginState{OrvanePluginState::Configured{"My Vault"}});
    EXPECT_TRUE(configuration.automaticallySavesResults());
    EXPECT_EQ(configuration.folderDisplayPath(), vault.string());
    EXPECT_EQ(defaults.value(Configuration::folderBookmarkKey), bookmarkOf(vault));
    EXPECT_EQ(defaults.value(Configuration::folderDisplayPathKey), UserDefaultsValue{vault.string()});
    EXPECT_EQ(defaults.value(Configuration::automaticallySavesResultsKey), UserDefaultsValue{true});
}

TEST(ObsidianPluginConfiguration, RefusesAChoiceThatIsNoFolderAndStoresNothing)
{
    const TemporaryFolder parent;
    const auto file = parent / "note.md";
    writeFileAtomically(file, "text", 0644);
    // An existing file, a missing path, a relative path and an empty string are refused with the
    // same error.
    for (const std::string& choice :
         {file.string(), (parent / "missing").string(), std::string("relative/folder"), std::string()}) {
        SCOPED_TRACE(choice);
        InMemoryUserDefaults defaults;
        Configuration configuration(defaults);
        try {
            configuration.setFolder(choice);
            ADD_FAILURE() << "the choice was accepted";
        } catch (const ObsidianPluginError& error) {
            EXPECT_EQ(error.kind(), Kind::folderUnavailable);
            EXPECT_EQ(error.description(), "The configured Obsidian folder is no longer available.");
        }
        EXPECT_EQ(configuration.state(), OrvanePluginState{OrvanePluginState::NeedsSetup{}});
        // The choice is checked before anything is stored, so a refused one leaves no half-written
        // configuration.
        EXPECT_TRUE(defaults.writes().empty());
    }
}

TEST(ObsidianPluginConfiguration, AFolderGoneAtStartUpMakesThePluginUnavailableUntilChosenAgain)
{
    const TemporaryFolder parent;
    InMemoryUserDefaults defaults({
        {std::string(Configuration::folderBookmarkKey), bookmarkOf(parent / "gone")},
        {std::string(Configuration::folderDisplayPathKey), UserDefaultsValue{(parent / "gone").string()}},
        {std::string(Configuration::automaticallySavesResultsKey), UserDefaultsValue{true}},
    });
    // The bookmark is resolved while the configuration is constructed. A failure there shows in
    // the state but leaves the stored values alone, so the lost folder is still known and the
    // switch stays on.
    auto plugin = makePlugin(defaults);

    EXPECT_EQ(plugin->state(), OrvanePluginState{OrvanePluginState::Unavailable{"Choose the Obsidian folder again."}});
    EXPECT_TRUE(plugin->automaticallySavesResults());
    EXPECT_TRUE(defaults.writes().empty());
    // A save is refused before the folder is looked at again, even once the folder is back.
    std::filesystem::create_directory(parent / "gone");
    // The refusal is the general plug-in error for a missing setup, not the Obsidian error for an
    // unavailable folder.
    const auto refusal = errorOf<OrvanePluginError>(plugin->perform(testExecution(), CancellationToken()));
    EXPECT_EQ(refusal.description(), "Set up the Obsidian plugin in Settings first.");
    EXPECT_TRUE(entriesOf(parent / "gone").empty());

    // Choosing again, even the same path, is what clears the issue found at start-up.
    plugin->configuration().setFolder((parent / "gone").string());
    EXPECT_EQ(plugin->state(), OrvanePluginState{OrvanePluginState::Configured{"gone"}});
}

TEST(ObsidianPluginConfiguration, AStoredBookmarkWithoutItsPathGetsThePathBack)
{
    const TemporaryFolder vault;
    InMemoryUserDefaults defaults({{std::string(Configuration::folderBookmarkKey), bookmarkOf(vault.path())}});
    Configuration configuration(defaults);

    EXPECT_EQ(configuration.state(),
              OrvanePluginState{OrvanePluginState::Configured{vault.path().filename().string()}});
    // The whole list of writes is compared, so the repair may add the path but must not write the
    // bookmark again.
    EXPECT_EQ(defaults.writes(),
              (std::vector<InMemoryUserDefaults::Write>{
                  {std::string(Configuration::folderDisplayPathKey), UserDefaultsValue{vault.path().string()}}}));
    EXPECT_EQ(configuration.resolveFolderURL(), vault.path());
}

TEST(ObsidianPluginConfiguration, DisconnectForgetsTheFolderAndSwitchesAutomaticSaveOff)
{
    const TemporaryFolder vault;
    InMemoryUserDefaults defaults;
    auto plugin = makePlugin(defaults);
    plugin->configuration().setFolder(vault.path().string());
    plugin->setAutomaticallySavesResults(true);
    // A note is saved first so that the test can show below that disconnecting leaves it in the
    // folder.
    runTask(plugin->perform(testExecution(), CancellationToken()));

    plugin->configuration().disconnect();

    EXPECT_EQ(plugin->state(), OrvanePluginState{OrvanePluginState::NeedsSetup{}});
    EXPECT_FALSE(plugin->configuration().hasStoredConfiguration());
    EXPECT_FALSE(plugin->automaticallySavesResults());
    EXPECT_EQ(defaults.value(Configuration::folderBookmarkKey), std::nullopt);
    EXPECT_EQ(defaults.value(Configuration::folderDisplayPathKey), std::nullopt);
    // The two folder keys are removed, but the switch is stored as an explicit false.
    EXPECT_EQ(defaults.value(Configuration::automaticallySavesResultsKey), UserDefaultsValue{false});
    EXPECT_EQ(entriesOf(vault.path()).size(), 1u);
    EXPECT_THROW(plugin->configuration().resolveFolderURL(), ObsidianPluginError);
}

TEST(ObsidianPlugin, SwitchesAutomaticSaveOnOnlyWhileConfigured)
{
    const TemporaryFolder vault;
    struct Case {
        bool configured;
        bool requested;
        bool stored;
        std::optional<UserDefaultsValue> written;
    };
    // Without a folder, switching on is refused and writes nothing, while switching off is still
    // stored as false.
    const Case cases[] = {
        {false, true, false, std::nullopt},
        {false, false, false, UserDefaultsValue{false}},
        {true, true, true, UserDefaultsValue{true}},
        {true, false, false, UserDefaultsValue{false}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << "configured " << testCase.configured << ", on " << testCase.requested);
        InMemoryUserDefaults defaults;
        // The folder goes into the store before the plug-in is made, because stored values are
        // read during construction.
        if (testCase.configured) {
            defaults.set(Configuration::folderBookmarkKey, bookmarkOf(vault.path()));
            defaults.set(Configuration::folderDisplayPathKey, UserDefaultsValue{vault.path().string()});
        }
        auto plugin = makePlugin(defaults);
        // Counting from here leaves out whatever was written while setting up the case.
        const auto writesBefore = defaults.writes().size();

        plugin->setAutomaticallySavesResults(testCase.requested);

        EXPECT_EQ(plugin->automaticallySavesResults(), testCase.stored);
        EXPECT_EQ(plugin->settingsModule().automaticallySavesResults, testCase.stored);
        EXPECT_EQ(defaults.writes().size(), writesBefore + (testCase.written ? 1 : 0));
        EXPECT_EQ(defaults.value(Configuration::automaticallySavesResultsKey), testCase.written);
    }
}

TEST(ObsidianPlugin, AnnouncesEveryChangeBeforeItHappens)
{
    const TemporaryFolder vault;
    InMemoryUserDefaults defaults;
    auto plugin = makePlugin(defaults);
    std::vector<OrvanePluginState> statesSeen;
    // The callback reads the state at the moment of the notice. As the notice comes before the
    // change, the entries hold the state that is about to be replaced.
    const auto subscription = plugin->observeWillChange([&] { statesSeen.push_back(plugin->state()); });

    plugin->configuration().setFolder(vault.path().string()); // bookmark, path, issue
    ASSERT_EQ(statesSeen.size(), 3u);
    EXPECT_EQ(statesSeen.front(), OrvanePluginState{OrvanePluginState::NeedsSetup{}});
    plugin->setAutomaticallySavesResults(true);
    plugin->configuration().disconnect(); // bookmark, path, issue, switch
    ASSERT_EQ(statesSeen.size(), 8u);
    // Entries 0 to 2 come from choosing the folder, 3 from the switch and 4 to 7 from
    // disconnecting. Entry 4 precedes the removal of the bookmark, so the plug-in still counts as
    // configured there.
    EXPECT_TRUE(statesSeen[4].isConfigured());

    plugin->setAutomaticallySavesResults(true); // refused: nothing changes
    EXPECT_EQ(statesSeen.size(), 8u);
}

TEST(ObsidianPlugin, HandsOutItsSettingsAsReadNow)
{
    const TemporaryFolder vault;
    InMemoryUserDefaults defaults;
    auto plugin = makePlugin(defaults);
    plugin->configuration().setFolder(vault.path().string());
    plugin->setAutomaticallySavesResults(true);

    const auto module = plugin->settingsModule();

    EXPECT_EQ(module.id, OrvanePluginID::obsidian);
    EXPECT_EQ(module.descriptor,
              (OrvanePluginDescriptor{OrvanePluginID::obsidian, "Obsidian", "Save results as Markdown notes",
                                      "Save to Obsidian", "PluginLogoObsidian"}));
    // Two calls must give the same address: the descriptor is one lasting object, not a new one
    // for each call.
    EXPECT_EQ(&plugin->descriptor(), &plugin->descriptor());
    EXPECT_EQ(module.state, OrvanePluginState{OrvanePluginState::Configured{vault.path().filename().string()}});
    EXPECT_TRUE(module.automaticallySavesResults);
    ASSERT_TRUE(module.settingsView);
    // The module carries a function that makes the page, and the caller owns the widget it
    // returns. Declared after the plug-in, the page is destroyed before it.
    const std::unique_ptr<QWidget> view = module.settingsView();
    auto* editor = dynamic_cast<ObsidianSettingsEditor*>(view.get());
    ASSERT_NE(editor, nullptr);
    // The page has to work on this very plug-in; an equal copy would not pass on changes made in
    // the settings.
    EXPECT_EQ(&editor->model().plugin(), plugin.get());
    EXPECT_FALSE(editor->model().feedback());
    EXPECT_FALSE(editor->isChoosingFolder());
}

TEST(ObsidianPlugin, SavingTheSameResultTwiceLeavesOneNote)
{
    const TemporaryFolder vault;
    InMemoryUserDefaults defaults;
    auto plugin = makePlugin(defaults);
    plugin->configuration().setFolder(vault.path().string());
    const auto execution = testExecution();
    const auto name = ObsidianNoteRenderer::fileName(execution.item, execution.output);

    // The second round saves over the note of the first. Mask 022 gives mode 0644 and mask 077
    // gives 0600; writing into the existing file would keep 0644, so the second round also shows
    // that the mode is set anew.
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        const UmaskOverride umask(mask);
        runTask(plugin->perform(execution, CancellationToken()));

        // The name depends only on the execution, so a repeated save meets its own earlier note.
        // One entry also means that no temporary file remains.
        EXPECT_EQ(entriesOf(vault.path()), std::vector<std::string>{name});
        EXPECT_EQ(readFile(vault / name), ObsidianNoteRenderer::content(execution.item, execution.output));
        // The keyword is needed because the function stat hides the type of the same name.
        struct stat status {};
        ASSERT_EQ(::stat((vault / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
    }
}

TEST(ObsidianPlugin, ASaveThatWasStartedEndsAndCountsWhenCancelled)
{
    const TemporaryFolder vault;
    InMemoryUserDefaults defaults;
    auto plugin = makePlugin(defaults);
    plugin->configuration().setFolder(vault.path().string());
    CancellationToken token;
    auto task = plugin->perform(testExecution(), token);
    // The save has been started by the call above, so cancelling now must neither raise an error
    // nor keep the note from being written.
    token.cancel();

    EXPECT_NO_THROW(runTask(std::move(task)));
    EXPECT_EQ(entriesOf(vault.path()).size(), 1u);
}

TEST(ObsidianPlugin, ASaveUnderWayWritesToItsFolderAndLeavesAChangeMadeMeanwhile)
{
    enum class Change { otherFolder, disconnect };
    for (const auto change : {Change::otherFolder, Change::disconnect}) {
        SCOPED_TRACE(static_cast<int>(change));
        const TemporaryFolder parent;
        const auto first = parent / "first";
        const auto second = parent / "second";
        std::filesystem::create_directory(first);
        std::filesystem::create_directory(second);
        InMemoryUserDefaults defaults;
        // The plug-in ends before the hold: the hold lets a save still waiting go first.
        HeldAccessCheck hold;
        auto plugin = makePlugin(defaults, hold.check());
        plugin->configuration().setFolder(first.string());
        plugin->setAutomaticallySavesResults(true);

        // The save begins while the first folder is configured and cannot get past the access
        // check until the hold is released. The change below therefore falls in the middle of it.
        auto save = plugin->perform(testExecution(), CancellationToken());
        if (change == Change::otherFolder) {
            plugin->configuration().setFolder(second.string());
        } else {
            plugin->configuration().disconnect();
        }
        // Must come before runTask, which would otherwise wait for a save that cannot go on.
        hold.release();
        runTask(std::move(save));

        EXPECT_EQ(entriesOf(first).size(), 1u);
        EXPECT_TRUE(entriesOf(second).empty());
        // What the person chose stays, in the plug-in and after a restart.
        const Configuration& kept = plugin->configuration();
        // A new configuration on the same store sees only what was stored. If the save wrote its
        // own folder back at the end, it would show here or in the live configuration.
        const Configuration restarted(defaults);
        for (const Configuration* configuration : {&kept, &restarted}) {
            if (change == Change::otherFolder) {
                EXPECT_EQ(configuration->state(), OrvanePluginState{OrvanePluginState::Configured{"second"}});
                EXPECT_EQ(configuration->folderBookmark(), second.string());
                EXPECT_EQ(configuration->folderDisplayPath(), second.string());
            } else {
                EXPECT_EQ(configuration->state(), OrvanePluginState{OrvanePluginState::NeedsSetup{}});
                EXPECT_FALSE(configuration->hasStoredConfiguration());
                EXPECT_FALSE(configuration->automaticallySavesResults());
            }
        }
    }
}

TEST(ObsidianPlugin, AFailedSaveReportsWhyAndLeavesThePluginConfigured)
{
    const auto execution = testExecution();
    const auto name = ObsidianNoteRenderer::fileName(execution.item, execution.output);
    enum class Fault { folderRemoved, accessRefused, noteNameTaken };
    for (const auto fault : {Fault::folderRemoved, Fault::accessRefused, Fault::noteNameTaken}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const TemporaryFolder parent;
        const auto vault = parent / "vault";
        std::filesystem::create_directory(vault);
        InMemoryUserDefaults defaults;
        // Only the refused case overrides the answer; the other two go through the real check.
        // Choosing the folder below succeeds in the refused case too, so the check belongs to
        // saving and not to choosing.
        auto plugin = makePlugin(defaults, [fault](const std::filesystem::path& folder) {
            return fault != Fault::accessRefused && ObsidianPlugin::canWriteInFolderByPermissions(folder);
        });
        plugin->configuration().setFolder(vault.string());

        switch (fault) {
        case Fault::folderRemoved: {
            // The folder is still empty, which this call requires: it does not delete a directory
            // that has entries.
            std::filesystem::remove(vault);
            const auto error = errorOf<ObsidianPluginError>(plugin->perform(execution, CancellationToken()));
            EXPECT_EQ(error.kind(), Kind::folderUnavailable);
            break;
        }
        case Fault::accessRefused: {
            const auto error = errorOf<ObsidianPluginError>(plugin->perform(execution, CancellationToken()));
            EXPECT_EQ(error.description(), "Orvane could not access the configured Obsidian folder.");
            EXPECT_TRUE(entriesOf(vault).empty());
            break;
        }
        case Fault::noteNameTaken: {
            // A file cannot take the place of a directory, so the folder passes its checks and the
            // write itself fails. That is why a file system error is expected here and not an
            // Obsidian one.
            std::filesystem::create_directory(vault / name);
            const auto error = errorOf<FileSystemError>(plugin->perform(execution, CancellationToken()));
            EXPECT_NE(error.description().find(name), std::string::npos);
            EXPECT_EQ(entriesOf(vault), std::vector<std::string>{name}); // no temporary file left
            break;
        }
        }
        // A failed save is no reason to drop the configuration, not even when the folder is gone:
        // the state stays as it was chosen.
        EXPECT_EQ(plugin->state(), OrvanePluginState{OrvanePluginState::Configured{"vault"}});
    }
}

TEST(ObsidianPlugin, AFolderClosedToWritingIsRefusedBeforeTheWrite)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root; the refusal is covered through the access check";
    }
    const TemporaryFolder parent;
    const auto vault = parent / "vault";
    std::filesystem::create_directory(vault);
    InMemoryUserDefaults defaults;
    auto plugin = makePlugin(defaults);
    plugin->configuration().setFolder(vault.string());
    // Sets the mode to exactly 0500: the folder can still be found and listed, but no entry can be
    // created in it.
    std::filesystem::permissions(vault, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    const auto error = errorOf<ObsidianPluginError>(plugin->perform(testExecution(), CancellationToken()));

    // Writing is allowed again before the results are checked, so the folder is back to normal
    // when the temporary parent is cleaned up.
    std::filesystem::permissions(vault, std::filesystem::perms::owner_all);
    EXPECT_EQ(error.kind(), Kind::accessDenied);
    EXPECT_TRUE(entriesOf(vault).empty());
}
