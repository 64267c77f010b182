/*
 * Exercises a key-value store that keeps its values in one JSON file: values must come back from
 * disk with their kind, members the store cannot use must be kept, and a document that does not
 * parse must be moved aside before a new one is written. Saving runs on another thread, so a test
 * changes a store in memory, then calls flush() or destroys the store, and checks the file for the
 * result after that. A store claims its file while it lives, so a test that reopens a file ends
 * the first store beforehand. HeldSaver takes the place of the save step where a test needs a
 * write to stay under way.
 */
#include "linux/JsonFileUserDefaults.h"

#include "Support/FileOperations.h"

#include "TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Value = UserDefaultsValue;
using Array = UserDefaultsValue::Array;
using Data = UserDefaultsValue::Data;
using namespace std::string_literals;

void writeText(const std::filesystem::path& file, const std::string& bytes)
{
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement. Inserting a std::string writes its full length, NUL bytes included, which the
    // documents with embedded NULs depend on.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no defined order; sorting lets tests compare whole
    // lists and pick a name by its index.
    std::ranges::sort(names);
    return names;
}

mode_t permissions(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits but keeps set-user-ID, set-group-ID and sticky, so a stray
    // special bit fails a comparison with 0600 or 0700 too.
    return status.st_mode & 07777;
}

// Saves documents as the store does, but holds the first save until the test
// releases it, so the test can change the store while that write is under way.
class HeldSaver {
public:
    JsonFileUserDefaults::DocumentSaver saver()
    {
        // The returned function holds a pointer to this object, so the HeldSaver must outlive the
        // store that uses it. Declaring it before the store gives that order of destruction.
        return [this](const std::filesystem::path& file, const std::string& document) { save(file, document); };
    }

    void waitUntilTheFirstSaveStarts()
    {
        std::unique_lock lock(mutex_);
        // The predicate is checked before waiting, so a save that started before this call is not
        // missed. A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [this] { return !threads_.empty(); }));
    }

    void release()
    {
        const std::lock_guard lock(mutex_);
        // The flag is never reset, so saves after the first one pass straight through without a
        // second release().
        released_ = true;
        changed_.notify_all();
    }

    std::vector<std::string> documents() const
    {
        const std::lock_guard lock(mutex_);
        return documents_;
    }

    std::vector<std::thread::id> threads() const
    {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    void save(const std::filesystem::path& file, const std::string& document)
    {
        {
            // Waiting on the condition gives up the mutex, so the test thread can still call
            // release(), documents() and threads() while the save is held here.
            std::unique_lock lock(mutex_);
            // The thread is recorded before the wait and the document after it, so while a save is
            // held threads() already counts it and documents() does not.
            threads_.push_back(std::this_thread::get_id());
            changed_.notify_all();
            // A generous bound, so a store that saves on the caller's thread fails
            // the test instead of hanging it.
            if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; })) {
                ADD_FAILURE() << "the save was held on the thread that changed the store";
                // Lets later saves through at once, so a failing run waits the ten seconds a
                // single time and not again for each save.
                released_ = true;
            }
            documents_.push_back(document);
        }
        // The real write happens outside the lock, so file work never blocks the test's calls to
        // this object.
        JsonFileUserDefaults::saveDocument(file, document);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::vector<std::string> documents_;
    std::vector<std::thread::id> threads_;
};

class JsonFileUserDefaultsTest : public testing::Test {
protected:
    TemporaryFolder folder;
    // Built from folder, which therefore has to be declared first. The file itself does not exist
    // until a test or a store writes it.
    std::filesystem::path file = folder / "defaults.json";
};

} // namespace

TEST_F(JsonFileUserDefaultsTest, EveryKindSurvivesReopeningWithItsKind)
{
    // The s suffix matters where a literal contains \0: the string keeps its full length, whereas
    // a plain literal would be cut at the first NUL.
    const std::vector<std::pair<std::string, Value>> values = {
        {"number", Value{0.3}},
        {"whole", Value{15.0}},
        {"negative", Value{-1e-300}},
        {"large", Value{1.7976931348623157e308}},
        {"yes", Value{true}},
        {"no", Value{false}},
        {"digits", Value{"15"}},
        {"empty", Value{""s}},
        {"text", Value{"caf\xc3\xa9 \"quoted\" a/b \\ \n \0 end"s}},
        {"bytes", Value{Data{"\0\x01\xff\xfe text"s}}},
        {"noBytes", Value{Data{}}},
        {"array", Value{Array{Value{"a"}, Value{2.0}, Value{Array{Value{true}}}, Value{Data{"\xff"}}}}},
        {"emptyArray", Value{Array{}}},
        {"opentarrow.display.v1", Value{Data{R"({"kind":"main"})"}}},
        {"\xc3\xa9t\xc3\xa9 \"key\"", Value{1.0}},
    };
    {
        // This scope ends the store without a flush(), so the test also requires that destruction
        // saves what is pending. The store must be gone anyway before the same file is opened
        // again.
        JsonFileUserDefaults defaults(file);
        for (const auto& [key, value] : values) {
            defaults.set(key, value);
        }
        defaults.set("removed", Value{true});
        defaults.remove("removed");
    }

    JsonFileUserDefaults reopened(file);
    for (const auto& [key, value] : values) {
        EXPECT_EQ(reopened.value(key), value) << key;
    }
    EXPECT_EQ(reopened.value("removed"), std::nullopt);
    // A string made of digits stays a string: asking for it as a number gives nothing instead of a
    // converted 15.
    EXPECT_EQ(reopened.doubleValue("digits"), std::nullopt);

    // Reading the raw document checks the format on disk, which a round trip through the store
    // alone would not reveal.
    const auto document = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(document.at("digits"), "15");
    EXPECT_TRUE(document.at("whole").is_number());
    EXPECT_TRUE(document.at("yes").is_boolean());
    // Bytes are stored as base64 under a single "$data" member, which keeps them apart from text.
    // Here 00 01 FF becomes AAH/, FE 20 74 becomes /iB0 and 65 78 74 becomes ZXh0.
    EXPECT_EQ(document.at("bytes"), (nlohmann::json{{"$data", "AAH//iB0ZXh0"}}));
    EXPECT_EQ(document.at("noBytes"), (nlohmann::json{{"$data", ""}}));
    EXPECT_FALSE(document.contains("removed"));
}

TEST_F(JsonFileUserDefaultsTest, HandWrittenMembersAreReadOneByOneAndWrittenBackAsTheyWere)
{
    struct Case {
        std::string json;
        std::optional<Value> expected;
    };
    // Rows with nullopt are valid JSON that has no value of a supported kind: null, numbers beyond
    // a double's range, and objects other than a lone "$data" holding base64 text. One such
    // element makes its whole array unusable. A number too small for a double is different: 1E-999
    // reads as 0.
    const std::vector<Case> cases = {
        {"1", Value{1.0}},
        {"-0.5e1", Value{-5.0}},
        {"12345678901234567890", Value{12345678901234567890.0}},
        {"1E-999", Value{0.0}},
        {R"("15")", Value{"15"}},
        {R"("caf\u00e9 \/")", Value{"caf\xc3\xa9 /"}},
        {R"([1, "a", [true], {"$data": "AP8="}])",
         Value{Array{Value{1.0}, Value{"a"}, Value{Array{Value{true}}}, Value{Data{"\0\xff"s}}}}},
        {R"({"$data":""})", Value{Data{}}},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"[1, 1e999]", std::nullopt},
        {R"({ "nested" : { "deep" : [ 1e400, "x" ] } })", std::nullopt},
        {"null", std::nullopt},
        {"[null]", std::nullopt},
        {R"({"a": 1})", std::nullopt},
        {R"({"$data": "not base64!"})", std::nullopt},
        {R"({"$data": 5})", std::nullopt},
        {R"({"$data": "AA==", "more": 1})", std::nullopt},
        {R"([{"$other": "AA=="}])", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.json);
        // The member under test sits between two good ones, so a row that cannot be used must not
        // cost its neighbours. The keys are out of order and oddly spaced to make a rewrite
        // visible.
        const std::string original = "{\"after\": true,\n  \"key\" : " + row.json + " , \"before\":\"kept\"}";
        writeText(file, original);

        {
            JsonFileUserDefaults defaults(file);
            EXPECT_EQ(defaults.value("key"), row.expected);
            EXPECT_EQ(defaults.boolValue("after"), true);
            EXPECT_EQ(defaults.stringValue("before"), "kept");
            // Opening and reading must leave the file byte for byte as it was; only a change
            // causes a write.
            EXPECT_EQ(readFile(file), original);

            defaults.set("new", Value{1.0});
            defaults.flush();
            // Members come out sorted by key and without the outer spacing, but the untouched
            // member keeps its exact source text: 1 stays 1 and 1e999 survives, while the newly
            // set 1.0 is written as 1.0.
            EXPECT_EQ(readFile(file), R"({"after":true,"before":"kept","key":)" + row.json + R"(,"new":1.0})");
        }
        EXPECT_EQ(JsonFileUserDefaults(file).value("key"), row.expected);
    }
}

TEST_F(JsonFileUserDefaultsTest, ByteOrderMarkEscapedKeysAndRepeatedKeys)
{
    writeText(file, "\xEF\xBB\xBF \n{\"\\u00e9t\\u00e9\": 1, \"k\": 1, \"k\": \"two\"}\n");

    JsonFileUserDefaults defaults(file);
    EXPECT_EQ(defaults.doubleValue("\xc3\xa9t\xc3\xa9"), 1.0);
    EXPECT_EQ(defaults.stringValue("k"), "two");
}

TEST_F(JsonFileUserDefaultsTest, AnUnreadableDocumentIsMovedAsideBeforeAnythingIsWritten)
{
    // Each row must be rejected as a whole. Several begin with a well-formed "a" member, so a
    // reader that kept what it had parsed before the error would be caught by the check that "a"
    // has no value.
    const std::vector<std::string> documents = {
        "",
        "not json",
        "[1, 2]",
        R"("text")",
        "null",
        R"({"a": 1,})",
        R"({"a": 1)",
        R"({"a" 1})",
        "{'a': 1}",
        R"({"a": 01})",
        R"({"a": NaN})",
        R"({"a": Infinity})",
        "{\"a\": \"\xff\"}",
        "{\"\xc3\x28\": 1}",
        R"({"a": [1e999, tru]})",
        R"({"a": 1} x)",
        R"({"a": 1}{"b": 2})",
        // The parser would stop at a NUL byte and never see what follows it.
        "{\"a\": 1\0\xff\xfe}"s,
        "{\"a\": true\0, \"b\": 2}"s,
        "{\"a\": 1}\0 trailing"s,
        // Too large for a double, and not a number either.
        R"({"a": 1e999e5})",
        R"({"a": 1e999.5})",
        R"({"a": [2, -1e999-1]})",
        R"({"a": 1.})",
        R"({"a": -})",
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        // A folder for each row keeps the listing below down to the files of that row alone.
        TemporaryFolder caseFolder;
        const auto caseFile = caseFolder / "defaults.json";
        writeText(caseFile, document);

        JsonFileUserDefaults defaults(caseFile);
        EXPECT_EQ(defaults.value("a"), std::nullopt);
        const auto names = namesIn(caseFolder.path());
        // One name means the document was moved, not copied, and that no replacement is written
        // until something changes. It also guards the names[0] uses below.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_THAT(names[0], testing::MatchesRegex("defaults\\.json\\.unreadable-[0-9a-f-]{36}"));
        EXPECT_EQ(readFile(caseFolder / names[0]), document);
        EXPECT_EQ(defaults.setAsideFile(), caseFolder / names[0]);

        defaults.set("b", Value{true});
        defaults.flush();
        EXPECT_EQ(readFile(caseFile), R"({"b":true})");
        // The first save creates a fresh defaults.json and must leave the file that was set aside
        // untouched.
        EXPECT_EQ(readFile(caseFolder / names[0]), document);
    }
}

TEST_F(JsonFileUserDefaultsTest, WritesReplaceTheFileAtomicallyWithPrivateModes)
{
    const auto appFolder = folder / "config" / "org.orvane.Orvane";
    const auto appFile = appFolder / "defaults.json";
    JsonFileUserDefaults defaults(appFile);
    // Removing an absent key is no change, so even flush() has nothing to save and the missing
    // folders are not created.
    defaults.remove("missing");
    defaults.flush();
    EXPECT_FALSE(std::filesystem::exists(folder / "config"));

    defaults.set("a", Value{"x"});
    defaults.set("a", Value{"y"});
    defaults.flush();
    // A single name shows that no temporary file is left beside the finished one.
    EXPECT_EQ(namesIn(appFolder), std::vector<std::string>{"defaults.json"});
    EXPECT_EQ(permissions(appFile), 0600u);
    EXPECT_EQ(permissions(appFolder), 0700u);

    defaults.remove("a");
    defaults.flush();
    // Removing the last key writes an empty object; the file is not deleted.
    EXPECT_EQ(readFile(appFile), "{}");
}

TEST_F(JsonFileUserDefaultsTest, AFailedWriteKeepsTheValueAndTheNextWriteSavesIt)
{
    const auto blocked = folder / "sub";
    const auto nestedFile = blocked / "defaults.json";
    {
        JsonFileUserDefaults defaults(nestedFile);
        // A regular file in place of the parent folder makes the save fail whatever rights the
        // test runs with, which permission bits would not do for root. It is put there after the
        // store has opened.
        writeText(blocked, "a file where the folder should be");

        EXPECT_NO_THROW(defaults.set("a", Value{1.0}));
        // flush() has to return although the save failed, and the value must still be readable
        // from memory.
        defaults.flush();
        EXPECT_EQ(defaults.doubleValue("a"), 1.0);

        std::filesystem::remove(blocked);
        // Saving "b" writes the whole document, so it carries the "a" that failed earlier.
        // Destruction at the end of the scope completes that save.
        defaults.set("b", Value{true});
    }
    JsonFileUserDefaults reopened(nestedFile);
    EXPECT_EQ(reopened.doubleValue("a"), 1.0);
    EXPECT_EQ(reopened.boolValue("b"), true);
}

TEST_F(JsonFileUserDefaultsTest, TheStandardFileLivesUnderTheXdgConfigurationHome)
{
    const auto saved = qgetenv("XDG_CONFIG_HOME");
    // qgetenv() gives an empty result both for an unset and for an empty variable, so whether it
    // was set is asked separately to restore the exact state.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.path().string()));

    EXPECT_EQ(JsonFileUserDefaults::standardFile(), folder / "org.orvane.Orvane" / "defaults.json");
    JsonFileUserDefaults defaults;
    defaults.set("opentarrow.appearance.v1", Value{Data{"{}"}});
    defaults.flush();
    EXPECT_TRUE(std::filesystem::exists(folder / "org.orvane.Orvane" / "defaults.json"));

    if (wasSet) {
        qputenv("XDG_CONFIG_HOME", saved);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

TEST_F(JsonFileUserDefaultsTest, ChangesAreSavedOffTheCallersThreadAndCoalescedWhileAWriteIsUnderWay)
{
    HeldSaver held;
    JsonFileUserDefaults defaults(file, held.saver());

    defaults.set("size", Value{10.0});
    held.waitUntilTheFirstSaveStarts();
    // None of these hundred changes may start its own save while the first is held. The last one
    // sets 10 + 100 = 110.
    for (int step = 1; step <= 100; ++step) {
        defaults.set("size", Value{10.0 + step});
    }
    defaults.set("text", Value{"latest"});
    defaults.remove("missing");
    // Reads see the newest value at once, though nothing has reached the disk yet.
    EXPECT_EQ(defaults.doubleValue("size"), 110.0);
    EXPECT_FALSE(std::filesystem::exists(file));

    held.release();
    defaults.flush();
    // Two saves for over a hundred changes: the first holds the document as it was when that save
    // began, the second only the final state.
    const std::vector<std::string> expected = {R"({"size":10.0})", R"({"size":110.0,"text":"latest"})"};
    EXPECT_EQ(held.documents(), expected);
    EXPECT_EQ(readFile(file), expected.back());
    for (const auto thread : held.threads()) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST_F(JsonFileUserDefaultsTest, ASymbolicLinkIsFollowedForReadingAndWritingAndStaysALink)
{
    struct Case {
        std::string name;
        std::optional<std::string> content; // of the file the link ends at; nullopt: none yet
        std::optional<Value> expected;
        bool movedAside;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"readable", R"({"a": 1})", Value{1.0}, false, R"({"a":1,"b":true})"},
        {"unreadable", "not json", std::nullopt, true, R"({"b":true})"},
        {"dangling", std::nullopt, std::nullopt, false, R"({"b":true})"},
    };
    for (const bool relative : {true, false}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(row.name + (relative ? ", relative link" : ", absolute link"));
            TemporaryFolder caseFolder;
            const auto dotfiles = caseFolder / "dotfiles";
            std::filesystem::create_directory(dotfiles);
            const auto target = dotfiles / "defaults.json";
            if (row.content) {
                writeText(target, *row.content);
            }
            // A chain of two links: config/defaults.json -> config/link.json -> dotfiles/defaults.json
            const auto config = caseFolder / "config";
            std::filesystem::create_directory(config);
            // A relative target is resolved from the folder that holds the link, here config, and
            // not from the working directory.
            std::filesystem::create_symlink(relative ? std::filesystem::path("../dotfiles/defaults.json") : target,
                                            config / "link.json");
            const auto link = config / "defaults.json";
            std::filesystem::create_symlink("link.json", link);

            std::optional<std::filesystem::path> setAside;
            {
                JsonFileUserDefaults defaults(link);
                EXPECT_EQ(defaults.value("a"), row.expected);
                setAside = defaults.setAsideFile();
                // The change is saved when the store is destroyed at the end of this scope, before
                // the links and the target are examined.
                defaults.set("b", Value{true});
            }

            EXPECT_TRUE(std::filesystem::is_symlink(link));
            EXPECT_TRUE(std::filesystem::is_symlink(config / "link.json"));
            EXPECT_EQ(readFile(target), row.written);
            // The target written by the test gets its mode from the umask; the store's save has to
            // leave 0600 in every row.
            EXPECT_EQ(permissions(target), 0600u);
            const auto names = namesIn(dotfiles);
            // In sorted order defaults.json precedes the longer name that starts with it, so
            // names[1] is the file set aside.
            ASSERT_EQ(names.size(), row.movedAside ? 2u : 1u);
            if (row.movedAside) {
                EXPECT_THAT(names[1], testing::MatchesRegex("defaults\\.json\\.unreadable-[0-9a-f-]{36}"));
                EXPECT_EQ(readFile(dotfiles / names[1]), *row.content);
                EXPECT_EQ(setAside, dotfiles / names[1]) << "the file is named where it went";
            } else {
                EXPECT_EQ(setAside, std::nullopt);
            }
            // The links' folder gains nothing: both the replacement and the file set aside belong
            // beside the real file.
            EXPECT_EQ(namesIn(config), (std::vector<std::string>{"defaults.json", "link.json"}));
        }
    }
}

TEST_F(JsonFileUserDefaultsTest, AFileTheStoreCannotReadIsNeitherMovedNorReplaced)
{
    // A folder at the file's path cannot be read as a file at all, unlike one whose content does
    // not parse. The store must then work from memory and leave the path alone.
    std::filesystem::create_directory(file);
    JsonFileUserDefaults defaults(file);
    defaults.set("a", Value{1.0});
    defaults.flush();

    EXPECT_EQ(defaults.doubleValue("a"), 1.0);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"defaults.json"});
    EXPECT_EQ(defaults.setAsideFile(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(JsonFileUserDefaultsTest, ASecondStoreOnTheSameFileIsRefusedWhileTheFirstLives)
{
    writeText(file, R"({"a": 1})");
    std::filesystem::create_symlink("defaults.json", folder / "alias.json");
    // Held by pointer so the test can end the first store at a chosen moment.
    auto first = std::make_unique<JsonFileUserDefaults>(file);

    // The braces make this a temporary. With parentheses the statement would declare a new
    // variable named file.
    EXPECT_THROW(JsonFileUserDefaults{file}, std::logic_error);
    // The claim is on the file and not on the spelling of its path: a "." component and a symbolic
    // link both lead to the same refusal.
    EXPECT_THROW(JsonFileUserDefaults{folder / "." / "defaults.json"}, std::logic_error);
    EXPECT_THROW(JsonFileUserDefaults{folder / "alias.json"}, std::logic_error);
    EXPECT_NO_THROW(JsonFileUserDefaults{folder / "other.json"});

    first->set("b", Value{true});
    // Destroying the first store both saves "b" and gives up the claim, so the next store can open
    // the file and find both values.
    first.reset();
    JsonFileUserDefaults next(file);
    EXPECT_EQ(next.doubleValue("a"), 1.0);
    EXPECT_EQ(next.boolValue("b"), true);
}
