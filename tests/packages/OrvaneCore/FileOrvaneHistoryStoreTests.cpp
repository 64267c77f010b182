/*
 * Runs the file-backed history store against a real temporary folder and checks both what its
 * tasks return and what is left on disk. Tests either go through the store's own save or plant
 * files with chosen names, contents and modification dates, then load and compare. The fixture's
 * fixed clock takes the place of real time, so expiry and ordering depend only on dates written
 * relative to it. Loading is more than reading here: it also prunes, renames, moves files aside
 * and clears old temporary files, so many tests inspect the folder after a load or load a second
 * time.
 */
#include "HistoryFixtures.h"
#include "RunTask.h"
#include "TemporaryFolder.h"

#include "OrvaneCore/FileOrvaneHistoryStore.h"
#include "OrvaneCore/PersistedOrvaneDocument.h"
#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr double now = 1'800'000'000;
// Ninety days in seconds: 90 * 86,400 = 7,776,000.
constexpr double ninetyDays = 7'776'000;

// Each test gets its own root folder and at most one store. The store is declared after the clock
// and the folder, so it is destroyed first and its clock callback never outlives the member it
// reads.
class FileOrvaneHistoryStoreTest : public testing::Test {
protected:
    fs::path directory() const { return root / "org.orvane.Orvane" / "OrvaneHistory"; }
    fs::path corrupt() const { return directory() / "Corrupt"; }

    // Builds the store on first use and then hands out the same instance, so consecutive
    // operations in a test share one store. The callback reads the clock member on each call
    // instead of copying its value at construction.
    FileOrvaneHistoryStore& store()
    {
        if (!store_) {
            store_ = std::make_unique<FileOrvaneHistoryStore>(directory(), OrvaneHistoryRetentionPolicy{},
                                                              [this] { return clock; });
        }
        return *store_;
    }

    OrvaneHistoryLoadResult load() { return runTask(store().load()); }
    void save(const OrvaneHistoryItem& item) { runTask(store().save(item)); }

    // Writes an item file directly, with a chosen name and modification date.
    fs::path writeItemFile(const OrvaneHistoryItem& item, double modified, std::optional<std::string> name = {})
    {
        return writeRaw(name.value_or(item.id().lowercaseString() + ".json"), PersistedOrvaneDocument::encode(item),
                        modified);
    }

    // The default date equals the test clock, so a planted file is not old enough to be pruned
    // unless a test asks for it. Passing the date to the write bypasses the store's own stamping,
    // which lets file date and item date disagree.
    fs::path writeRaw(const std::string& name, std::string_view bytes, double modified = now)
    {
        fs::create_directories(directory());
        const auto path = directory() / name;
        writeFileAtomically(path, bytes, 0600, Date{modified});
        return path;
    }

    // A missing folder gives an empty set rather than an exception. Hidden files and subfolders
    // are included, so an exact comparison also proves that no temporary file or Corrupt folder is
    // present.
    std::set<std::string> names(const fs::path& folder) const
    {
        std::set<std::string> result;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                result.insert(entry.path().filename().string());
            }
        }
        return result;
    }

    static mode_t modeOf(const fs::path& path)
    {
        struct stat status {};
        stat(path.c_str(), &status);
        // Drops the file type bits but keeps the special bits along with the permissions, so
        // comparing with 0600 or 0700 is exact.
        return status.st_mode & 07777;
    }

    static Date modifiedAt(const fs::path& path)
    {
        struct stat status {};
        stat(path.c_str(), &status);
        return modificationDate(status);
    }

    TemporaryFolder root;
    Date clock{now};

private:
    std::unique_ptr<FileOrvaneHistoryStore> store_;
};

} // namespace

TEST_F(FileOrvaneHistoryStoreTest, SavesOneFilePerItemReplacedInOneStep)
{
    const auto first = itemAt(now - 60);
    save(first);
    const auto file = directory() / (first.id().lowercaseString() + ".json");
    EXPECT_EQ(names(directory()), std::set<std::string>{file.filename().string()});
    EXPECT_EQ(readFile(file), PersistedOrvaneDocument::encode(first));
    EXPECT_EQ(modeOf(directory()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    // A save stamps the file with the item's own update date, not with the clock. Pruning goes by
    // file date, so it depends on this stamp.
    EXPECT_EQ(modifiedAt(file), first.updatedAt());

    // A quarter of a second has an exact binary form, so the date can go through the file system
    // and still compare equal, while a store that cut dates to whole seconds would fail.
    const auto second = first.replacingOutput(summaryAt(now - 30.25));
    save(second);
    EXPECT_EQ(names(directory()).size(), 1u) << "no temporary file is left behind";
    EXPECT_EQ(readFile(file), PersistedOrvaneDocument::encode(second));
    EXPECT_EQ(modifiedAt(file), Date{now - 30.25});
    EXPECT_EQ(load().items, std::vector{second});
}

TEST_F(FileOrvaneHistoryStoreTest, LoadsNewestFirstAndEqualDatesByIdentifier)
{
    const auto older = itemAt(now - 300, {}, std::nullopt, uuid("00000000-0000-4000-8000-000000000001"));
    const auto tieB = itemAt(now - 100, {}, std::nullopt, uuid("B0000000-0000-4000-8000-000000000000"));
    const auto tieA = itemAt(now - 100, {}, std::nullopt, uuid("A0000000-0000-4000-8000-000000000000"));
    // Created before all the others, yet its output from ten seconds ago makes it the most
    // recently updated. Sorting by creation date would put it last.
    const auto newest = itemAt(now - 500, {summaryAt(now - 10)});
    // File dates deliberately disagree with the items' dates: the order comes from the items.
    writeItemFile(older, now);
    // Ordering by these file dates would give older, tieB, tieA, newest, the exact reverse of the
    // expected result.
    writeItemFile(tieB, now - 1);
    writeItemFile(tieA, now - 2);
    writeItemFile(newest, now - 3);

    const auto result = load();
    EXPECT_EQ(result.items, (std::vector{newest, tieA, tieB, older}));
    EXPECT_EQ(result.quarantinedItemCount, 0);
}

TEST_F(FileOrvaneHistoryStoreTest, KeepsAtMostFiveHundredItemsDroppingTheOldestFiles)
{
    std::vector<OrvaneHistoryItem> items;
    // 499 files plus the twins below make 501, one over the limit. All items carry the same date,
    // so only the file dates can single out the oldest.
    for (int index = 0; index < 499; ++index) {
        items.push_back(itemAt(now - 1000));
        writeItemFile(items.back(), now - index);
    }
    // The two oldest files share a date: the greater file name goes.
    const auto keptTwin = itemAt(now - 1000, {}, std::nullopt, uuid("10000000-0000-4000-8000-000000000000"));
    const auto droppedTwin = itemAt(now - 1000, {}, std::nullopt, uuid("20000000-0000-4000-8000-000000000000"));
    writeItemFile(keptTwin, now - 5000);
    const auto dropped = writeItemFile(droppedTwin, now - 5000);

    const auto result = load();
    EXPECT_EQ(result.items.size(), 500u);
    EXPECT_FALSE(fs::exists(dropped));
    // The surplus file is deleted, not moved aside: a Corrupt folder would bring the count to 501.
    EXPECT_EQ(names(directory()).size(), 500u);
    EXPECT_NE(std::find(result.items.begin(), result.items.end(), keptTwin), result.items.end());
}

TEST_F(FileOrvaneHistoryStoreTest, DropsFilesOlderThanNinetyDaysByTheirFileDate)
{
    const auto expired = writeItemFile(itemAt(now), now - ninetyDays - 1);
    const auto atCutOff = itemAt(now - ninetyDays);
    // A file exactly ninety days old stays; the one above, a single second older, goes. The limit
    // itself is still within the allowed age.
    writeItemFile(atCutOff, now - ninetyDays);

    EXPECT_EQ(load().items, std::vector{atCutOff});
    EXPECT_FALSE(fs::exists(expired)) << "the file date counts, not the item's recent date";

    // Saving gives the file this old update date, so it is already an hour past the limit when the
    // save prunes.
    const auto ancient = itemAt(now - ninetyDays - 3600);
    save(ancient);
    EXPECT_FALSE(fs::exists(directory() / (ancient.id().lowercaseString() + ".json")))
        << "the save's own pruning removes an item older than the limit";
}

TEST_F(FileOrvaneHistoryStoreTest, ListsOnlyVisibleJsonFiles)
{
    // The extension is matched without regard to case. The hidden file, the other extension and
    // the folder named like an item are passed over, neither loaded nor counted as unreadable.
    const auto upperCase = itemAt(now - 10);
    writeItemFile(upperCase, now, "Item.JSON");
    writeItemFile(itemAt(now - 20), now, ".hidden.json");
    writeRaw("notes.txt", "not an item");
    fs::create_directories(directory() / "folder.json");

    const auto result = load();
    EXPECT_EQ(result.items, std::vector{upperCase});
    EXPECT_EQ(result.quarantinedItemCount, 0);
}

TEST_F(FileOrvaneHistoryStoreTest, MovesEveryUnreadableFileAsideAndKeepsTheRest)
{
    const auto good = itemAt(now - 10);
    writeItemFile(good, now);
    // A valid document with nothing but its version changed, so the version check alone must
    // reject it.
    auto futureVersion = nlohmann::json::parse(PersistedOrvaneDocument::encode(itemAt(now)));
    futureVersion["schemaVersion"] = 2;
    const std::string truncated = PersistedOrvaneDocument::encode(itemAt(now)).substr(0, 80);
    writeRaw("truncated.json", truncated);
    writeRaw("empty.json", "");
    writeRaw("array.json", "[1,2,3]");
    writeRaw("wrong-type.json", R"({"item":{"id":3},"schemaVersion":1})");
    writeRaw("future.json", futureVersion.dump());
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after two bytes.
    writeRaw("binary.json", std::string("\xff\xfe\x00garbage", 10));

    const auto result = load();
    EXPECT_EQ(result.items, std::vector{good});
    EXPECT_EQ(result.quarantinedItemCount, 6);
    EXPECT_EQ(names(directory()), (std::set<std::string>{good.id().lowercaseString() + ".json", "Corrupt"}));
    EXPECT_EQ(modeOf(corrupt()), 0700u);

    // A quarantined name is the original stem, a random version 4 identifier and the suffix. The
    // identifier keeps files with equal stems from colliding in the Corrupt folder.
    const std::regex quarantineName(
        R"((truncated|empty|array|wrong-type|future|binary)\.[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.json\.invalid)");
    std::set<std::string> stems;
    for (const auto& name : names(corrupt())) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(name, match, quarantineName)) << name;
        stems.insert(match[1]);
    }
    EXPECT_EQ(stems.size(), 6u);
    EXPECT_EQ(readFile(corrupt()
                       / *std::find_if(names(corrupt()).begin(), names(corrupt()).end(),
                                       [](const auto& name) { return name.starts_with("truncated."); })),
              truncated)
        << "quarantined files keep their bytes";

    // The Corrupt folder is not searched for items, so files moved there are counted once and not
    // again.
    const auto again = load();
    EXPECT_EQ(again.quarantinedItemCount, 0);
    EXPECT_EQ(again.items, std::vector{good});
}

TEST_F(FileOrvaneHistoryStoreTest, LeavesAnUnreadableFileInPlaceWhenItCannotBeMovedAside)
{
    writeRaw("broken.json", "{");
    fs::create_directories(directory());
    // A regular file with this name prevents the folder from being created, so there is nowhere to
    // move the broken file.
    std::ofstream(corrupt()) << "a file where the folder should be";

    EXPECT_EQ(load().quarantinedItemCount, 1);
    EXPECT_TRUE(fs::exists(directory() / "broken.json"));
    EXPECT_EQ(load().quarantinedItemCount, 1) << "tried and counted again at the next load";
}

// Content date decides first, whatever the file dates say. When content dates tie, the file
// already named after the identifier wins, even with a later file date, as in the third case. The
// stale item has no outputs, so an empty text below would reveal that the wrong copy was kept.
TEST_F(FileOrvaneHistoryStoreTest, KeepsTheNewestOfSeveralFilesHoldingOneItem)
{
    const auto id = uuid("C0FFEE00-0000-4000-8000-000000000000");
    const std::string ownName = "c0ffee00-0000-4000-8000-000000000000.json";
    const auto stale = itemAt(now - 100, {}, std::nullopt, id);
    const auto fresh = stale.replacingOutput(summaryAt(now - 50, "fresh"));

    struct Case {
        const char* name;
        std::vector<std::tuple<OrvaneHistoryItem, double, std::string>> files; // item, file date, name
        std::string keptText;
    };
    const std::vector<Case> cases = {
        {"newer content under another name", {{stale, now - 10, ownName}, {fresh, now - 20, "copy.json"}}, "fresh"},
        {"newer content under its own name", {{fresh, now - 20, ownName}, {stale, now - 10, "copy.json"}}, "fresh"},
        {"same date: the file named after the id",
         {{stale, now - 20, "copy.json"}, {stale.replacingOutput(summaryAt(now - 100, "own")), now - 10, ownName}},
         "own"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::remove_all(directory());
        for (const auto& [item, date, name] : testCase.files) {
            writeItemFile(item, date, name);
        }
        const auto result = load();
        ASSERT_EQ(result.items.size(), 1u);
        EXPECT_EQ(result.items[0].outputs().empty() ? "" : result.items[0].outputs()[0].text, testCase.keptText);
        EXPECT_EQ(result.quarantinedItemCount, 0) << "a superseded copy is not unreadable";
        // The losing copy goes to the Corrupt folder without being counted, and the winner ends up
        // under its own name.
        EXPECT_EQ(names(directory()), (std::set<std::string>{ownName, "Corrupt"}));
        EXPECT_EQ(names(corrupt()).size(), 1u);

        // Removal by identifier has to get rid of the item for good; a twin left in the history
        // folder would be loaded again as if nothing had been removed.
        runTask(store().remove(id));
        EXPECT_EQ(load().items.size(), 0u) << "no stale twin comes back after a removal";
    }
}

TEST_F(FileOrvaneHistoryStoreTest, KeepsTheOlderFileWhenTwoCopiesUnderOtherNamesAreEqual)
{
    const auto item = itemAt(now - 100);
    writeItemFile(item, now - 10, "a.json");
    writeItemFile(item, now - 20, "b.json");

    EXPECT_EQ(load().items, std::vector{item});
    EXPECT_EQ(names(directory()), (std::set<std::string>{item.id().lowercaseString() + ".json", "Corrupt"}));
    // A rewrite through save would have stamped the item's date, now - 100. Finding now - 20 shows
    // that b.json, the older file, was renamed.
    EXPECT_EQ(modifiedAt(directory() / (item.id().lowercaseString() + ".json")), Date{now - 20})
        << "the kept copy is renamed, not rewritten";
}

TEST_F(FileOrvaneHistoryStoreTest, MovesEveryItemToItsOwnFileName)
{
    const auto first = itemAt(now - 10, {}, std::nullopt, uuid("A0000000-0000-4000-8000-000000000000"));
    const auto second = itemAt(now - 20, {}, std::nullopt, uuid("B0000000-0000-4000-8000-000000000000"));
    const auto third = itemAt(now - 30, {}, std::nullopt, uuid("C0000000-0000-4000-8000-000000000000"));
    const auto nameOf = [](const OrvaneHistoryItem& item) { return item.id().lowercaseString() + ".json"; };

    struct Case {
        const char* name;
        std::vector<std::pair<OrvaneHistoryItem, std::string>> files;
    };
    // In the swap and the ring each target name is still held by another item, so plain renames
    // one after the other would overwrite a file before it had moved. The last case needs the
    // first item out of the way before the second can take its name.
    const std::vector<Case> cases = {
        {"a lone file under another name", {{first, "renamed by hand.json"}}},
        {"two names swapped", {{first, nameOf(second)}, {second, nameOf(first)}}},
        {"three names in a ring", {{first, nameOf(second)}, {second, nameOf(third)}, {third, nameOf(first)}}},
        {"one name taken by a file that moves on", {{first, nameOf(second)}, {second, "elsewhere.json"}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::remove_all(directory());
        std::set<std::string> ownNames;
        std::vector<OrvaneHistoryItem> items;
        for (const auto& [item, name] : testCase.files) {
            writeItemFile(item, now - 60, name);
            ownNames.insert(nameOf(item));
            items.push_back(item);
        }
        // Load returns newest first. The first item is the most recent in each case, so it stands
        // at index 0, which the replacement and the erase below rely on.
        std::sort(items.begin(), items.end(),
                  [](const auto& left, const auto& right) { return left.updatedAt() > right.updatedAt(); });

        EXPECT_EQ(load().items, items);
        // Exact equality also shows that no intermediate name and no Corrupt folder remains after
        // the moves.
        EXPECT_EQ(names(directory()), ownNames);

        const auto changed = first.replacingOutput(summaryAt(now - 5, "changed"));
        save(changed);
        items[0] = changed;
        EXPECT_EQ(load().items, items) << "saving one item leaves the others alone";

        runTask(store().remove(first.id()));
        items.erase(items.begin());
        EXPECT_EQ(load().items, items) << "a removed item does not come back";
    }
}

TEST_F(FileOrvaneHistoryStoreTest, RemovesTemporaryFilesOfInterruptedSavesAfterAMinute)
{
    const auto item = itemAt(now - 10);
    writeItemFile(item, now - 10);
    const std::string own = item.id().lowercaseString() + ".json";
    // The store's temporary names are a dot, the item's file name, six characters and .tmp. At 61
    // seconds this one is past the one-minute limit; the next, at 30 seconds, is not.
    const auto stale = writeRaw("." + own + ".a1B2c3.tmp", "{\"item\":", now - 61);
    const auto recent = writeRaw("." + own + ".x9Y8z7.tmp", "{\"item\":", now - 30);
    const auto hiddenItem = writeRaw(".kept.json", PersistedOrvaneDocument::encode(item), now - 3600);
    // Old enough to go and shaped like a temporary file, but the name inside it is not that of an
    // item file, so it stays.
    const auto otherTemporary = writeRaw(".notes.txt.a1B2c3.tmp", "notes", now - 3600);

    const auto result = load();
    EXPECT_EQ(result.items, std::vector{item});
    EXPECT_EQ(result.quarantinedItemCount, 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent)) << "a save may still be writing it";
    EXPECT_TRUE(fs::exists(hiddenItem)) << "only the store's own temporary files go";
    EXPECT_TRUE(fs::exists(otherTemporary));
}

TEST_F(FileOrvaneHistoryStoreTest, KeepsAnItemWhoseDateLiesBeyondWhatAFileDateHolds)
{
    // 1e300 milliseconds since 1970, as a hostile or damaged document may carry.
    const auto farFuture = itemAt(now - 10, {}, 1e297);
    save(farFuture);
    const auto file = directory() / (farFuture.id().lowercaseString() + ".json");
    ASSERT_TRUE(fs::exists(file)) << "the save's own pruning must not take the file for an expired one";
    // The file system cannot hold such a date, so the file gets some date it can hold, which must
    // still lie after the clock. The load below returns the original value because it is read from
    // the document, not from the file date.
    EXPECT_GT(modifiedAt(file), Date{now});
    EXPECT_EQ(load().items, std::vector{farFuture});
}

TEST_F(FileOrvaneHistoryStoreTest, MovesAsideAnUnreadableFileWhoseNameIsAsLongAsNamesGo)
{
    const std::regex quarantineSuffix(
        R"(\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.json\.invalid)");
    struct Case {
        const char* name;
        std::string stem;
        std::string keptStem;
    };
    std::string accented;
    for (int index = 0; index < 120; ++index) {
        accented += "\u00e9"; // two bytes each
    }
    // The suffix takes 50 bytes: a dot, 36 for the identifier and 13 for .json.invalid. With names
    // limited to 255 bytes, 205 remain for the stem. For two-byte characters 205 would split one,
    // so the cut falls back to 204, or 102 whole characters.
    const std::vector<Case> cases = {
        {"ASCII", std::string(240, 'a'), std::string(205, 'a')},
        {"two-byte characters, not cut apart", accented, accented.substr(0, 204)},
        {"a name that fits", "short", "short"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::remove_all(directory());
        fs::create_directories(directory());
        // Written in place: a temporary name beside it would itself be too long.
        const auto path = directory() / (testCase.stem + ".json");
        std::ofstream(path) << "{";
        // Sets the modification date to the test clock and leaves the access date alone. The
        // machine's real date could lie more than ninety days before that clock, and the file
        // would then be pruned as expired instead of moved aside.
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(now), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

        EXPECT_EQ(load().quarantinedItemCount, 1);
        EXPECT_EQ(load().quarantinedItemCount, 0) << "moved aside, so not counted again";
        const auto moved = names(corrupt());
        ASSERT_EQ(moved.size(), 1u);
        const std::string& name = *moved.begin();
        EXPECT_LE(name.size(), 255u);
        ASSERT_TRUE(name.starts_with(testCase.keptStem)) << name;
        EXPECT_TRUE(std::regex_match(name.substr(testCase.keptStem.size()), quarantineSuffix)) << name;
        EXPECT_EQ(readFile(corrupt() / name), "{");
    }
}

TEST_F(FileOrvaneHistoryStoreTest, RemovesItemsAndEverything)
{
    runTask(store().remove(Uuid::random()));
    EXPECT_FALSE(fs::exists(directory())) << "removing an unknown id touches nothing";

    // Unlike remove, removeAll creates the missing folder, private to its owner.
    runTask(store().removeAll());
    EXPECT_TRUE(fs::is_directory(directory()));
    EXPECT_EQ(modeOf(directory()), 0700u);

    const auto kept = itemAt(now - 10);
    const auto removed = itemAt(now - 20);
    save(kept);
    save(removed);
    runTask(store().remove(removed.id()));
    EXPECT_EQ(load().items, std::vector{kept});

    // Produces a Corrupt folder, to show that removeAll clears quarantined files as well as items.
    writeRaw("broken.json", "{");
    load();
    ASSERT_TRUE(fs::exists(corrupt()));
    runTask(store().removeAll());
    EXPECT_TRUE(names(directory()).empty());
    EXPECT_EQ(load(), OrvaneHistoryLoadResult{});
}

TEST_F(FileOrvaneHistoryStoreTest, ReportsFileFailuresToTheCaller)
{
    fs::create_directories(directory().parent_path());
    std::ofstream(directory()) << "a file where the history folder should be";
    EXPECT_THROW(load(), FileSystemError);
    EXPECT_THROW(save(itemAt(now)), FileSystemError);

    // With the blocking file gone, the next failure can only come from the text. The byte c3 opens
    // a two-byte UTF-8 sequence, but 28 is not a valid continuation.
    fs::remove(directory());
    const std::string invalidText = "\xc3\x28";
    EXPECT_THROW(save(OrvaneHistoryItem(Uuid::random(), invalidText, {}, {}, Date{now})), DescribedError)
        << "text that cannot be encoded fails the save";
}

TEST_F(FileOrvaneHistoryStoreTest, RunsOperationsOneAtATimeInCallOrder)
{
    // All four tasks are created before the first is waited for. The first load must see the save
    // but not the later removal, and the second load must see the removal.
    const auto item = itemAt(now - 10);
    auto saving = store().save(item);
    auto loading = store().load();
    auto removing = store().remove(item.id());
    auto loadingAgain = store().load();
    runTask(std::move(saving));
    EXPECT_EQ(runTask(std::move(loading)).items, std::vector{item});
    runTask(std::move(removing));
    EXPECT_TRUE(runTask(std::move(loadingAgain)).items.empty());
}
