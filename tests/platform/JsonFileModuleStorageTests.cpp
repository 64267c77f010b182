/*
 * Checks that a module's suite is kept as a JSON file of its own in the given folder, apart from
 * the standard store, and can be read by a later storage. Opening the same suite twice gives the
 * same store. Names that would leave the folder, or would meet a file another store holds, give a
 * null pointer instead of a store.
 */
#include "linux/JsonFileModuleStorage.h"

#include "linux/JsonFileUserDefaults.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the file's bytes unchanged, so that a test can compare the exact text written.
std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

} // namespace

TEST(JsonFileModuleStorageTests, EachSuiteIsOneFileBesideTheDefaultsAndSurvivesARestart)
{
    TemporaryFolder folder;
    {
        JsonFileUserDefaults standard(folder / "defaults.json");
        standard.set("shared", UserDefaultsValue{true});
        JsonFileModuleStorage storage(folder.path());

        UserDefaults* first = storage.open("opentarrow.module.first");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(storage.open("opentarrow.module.first"), first) << "one store per suite";
        UserDefaults* second = storage.open("opentarrow.module.second");
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);

        first->set("count", UserDefaultsValue{2.0});
        second->set("count", UserDefaultsValue{3.0});
        EXPECT_FALSE(first->boolValue("shared")) << "a suite does not see the standard store's keys";
    } // the storage waits for its suites' writes

    // Read only after the block has ended, when the writes are done. The number keeps its decimal
    // point in the file.
    EXPECT_EQ(contentsOf(folder / "opentarrow.module.first.json"), R"({"count":2.0})");
    JsonFileModuleStorage reopened(folder.path());
    // The second suite is read back, whose 3.0 differs from the first suite's 2.0, so mixed-up
    // files would be noticed.
    UserDefaults* second = reopened.open("opentarrow.module.second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->doubleValue("count"), 3.0);
}

TEST(JsonFileModuleStorageTests, NamesThatAreNotOneFileOrAFileAlreadyHeldAreRefused)
{
    TemporaryFolder folder;
    // Stays open for the whole test and holds defaults.json, the file that a suite named
    // "defaults" would use.
    JsonFileUserDefaults standard(folder / "defaults.json");
    JsonFileModuleStorage storage(folder.path());

    // The length is given for the name with a zero byte inside, as it would otherwise be cut to a
    // plain "a" and be a valid name.
    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", "../escape", "a/b", std::string("a\0b", 3), "defaults"}) {
        EXPECT_EQ(storage.open(name), nullptr) << name;
    }
    // A refused name must not leave a file behind either; "../escape" would have put it beside the
    // folder.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.json"));
}
