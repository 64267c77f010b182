#pragma once

#include "Support/UserDefaults.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The user defaults as one JSON object in a file, by default
// $XDG_CONFIG_HOME/org.orvane.Orvane/defaults.json, which the application and the
// panel shell share.
//
// The file is read once, when the store is made; later changes by other processes
// are not seen. Every set or remove replaces the whole file atomically (mode 0600,
// its folder 0700) before it returns. Members are written compact, keys sorted.
//
// Kinds in the file: a number is a Double, true and false are Booleans, a string is
// a text, an array is an array, and bytes are an object of one member,
// {"$data": "<standard base64 with padding>"}.
//
// Reading is lenient member by member: a member this store cannot read (null, an
// object that is not bytes, a number too large for a double such as 1e999, or an
// array holding any of these) reads as absent and is written back exactly as it
// was. Every member is written back as it was read until it is set or removed.
// A file that is not a JSON object of valid UTF-8 is renamed to
// "defaults.json.unreadable-<random uuid>" beside it, kept, and the store starts
// empty; if it cannot be moved, the store keeps its changes in memory and leaves
// the file alone.
//
// A failed write is not thrown: the value is kept in memory, a warning is
// logged, and the next write saves it with everything else.
class JsonFileUserDefaults final : public UserDefaults {
public:
    // The application's standard file (see standardFile()).
    JsonFileUserDefaults();
    explicit JsonFileUserDefaults(std::filesystem::path file);

    // The configuration location of the XDG base directories (XDG_CONFIG_HOME, or
    // ~/.config) + "/org.orvane.Orvane/defaults.json".
    static std::filesystem::path standardFile();

    const std::filesystem::path& file() const { return file_; }

    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    void remove(std::string_view key) override;

protected:
    void store(std::string_view key, const UserDefaultsValue& value) override;

private:
    struct Member {
        std::optional<UserDefaultsValue> value; // nullopt: kept but not readable
        std::string json;                       // the member's value as it is written
    };

    void load();
    void moveUnreadableFileAside();
    void write() const;

    std::filesystem::path file_;
    std::map<std::string, Member, std::less<>> members_;
    bool writesToFile_ = true;
};
