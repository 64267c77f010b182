#pragma once

#include "Support/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The user defaults as one JSON object in a file, by default
// $XDG_CONFIG_HOME/org.orvane.Orvane/defaults.json, which the application and the
// panel shell share.
//
// One instance per file per process: the process makes one, before anything reads a
// preference, and hands it (as UserDefaults&) to every store that keeps preferences.
// Two instances on one file would each write their own keys over the other's, so
// making a second one while the first lives throws std::logic_error.
//
// The file is read once, when the store is made; later changes by other processes
// are not seen. A set or remove changes the store at once and hands the whole
// document to a background thread, which replaces the file atomically (mode 0600,
// its folder 0700). Changes made while a write is under way are saved together by
// one more write of the latest state. flush(), and the destructor, wait for the
// writes handed over so far. Members are written compact, keys sorted.
//
// A symbolic link at the file's place (a dotfile manager's) is followed: the
// document is read from, and written beside, the file at the end of the link, so
// the link stays and points at the new content.
//
// Kinds in the file: a number is a Double, true and false are Booleans, a string is
// a text, an array is an array, and bytes are an object of one member,
// {"$data": "<standard base64 with padding>"}.
//
// The document must be JSON throughout (a number too large for a double, such as
// 1e999, still counts as a number). Reading is then lenient member by member: a
// member this store cannot read (null, an object that is not bytes, such a large
// number, or an array holding any of these) reads as absent and is written back
// exactly as it was. Every member is written back as it was read until it is set or
// removed. A file that is not a JSON object of valid UTF-8 is renamed to
// "defaults.json.unreadable-<random uuid>" beside it, kept, and the store starts
// empty; if it cannot be moved, or the file exists but cannot be read, the store
// keeps its changes in memory and leaves the file alone.
//
// A failed write is not thrown: the value is kept in memory, a warning is
// logged, and the next write saves it with everything else.
class JsonFileUserDefaults final : public UserDefaults {
public:
    // Saves one whole document under `file`; called on the background thread, one
    // call at a time. Throws FileSystemError on failure.
    using DocumentSaver = std::function<void(const std::filesystem::path& file, const std::string& document)>;

    // The application's standard file (see standardFile()).
    JsonFileUserDefaults();
    explicit JsonFileUserDefaults(std::filesystem::path file, DocumentSaver saver = saveDocument);
    ~JsonFileUserDefaults() override;

    // The configuration location of the XDG base directories (XDG_CONFIG_HOME, or
    // ~/.config) + "/org.orvane.Orvane/defaults.json".
    static std::filesystem::path standardFile();

    // Makes the file's folder (0700) and replaces the file, or the file its symbolic
    // link ends at, atomically with `document` (0600).
    static void saveDocument(const std::filesystem::path& file, const std::string& document);

    const std::filesystem::path& file() const { return file_; }
    // Where the file went when it could not be read and was moved aside as the store was made.
    const std::optional<std::filesystem::path>& setAsideFile() const { return setAsideFile_; }

    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    void remove(std::string_view key) override;
    void flush() override;

protected:
    void store(std::string_view key, const UserDefaultsValue& value) override;

private:
    struct Member {
        std::optional<UserDefaultsValue> value; // nullopt: kept but not readable
        std::string json;                       // the member's value as it is written
    };
    class BackgroundWriter;
    class InstanceClaim;

    void load();
    void moveUnreadableFileAside(const std::filesystem::path& target);
    void write();

    std::filesystem::path file_;
    std::unique_ptr<InstanceClaim> claim_;
    std::map<std::string, Member, std::less<>> members_;
    std::optional<std::filesystem::path> setAsideFile_;
    bool writesToFile_ = true;
    std::unique_ptr<BackgroundWriter> writer_;
};
