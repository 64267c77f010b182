#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The [Desktop Entry] group of one desktop entry file, read as data only: nothing in
// it is ever run.
class DesktopEntryKeyFile {
public:
    // Nothing when the text has no [Desktop Entry] group. Of repeated keys the first counts.
    static std::optional<DesktopEntryKeyFile> parse(std::string_view text);

    // A key's value with the escapes \s, \n, \t, \r and \\ undone; nothing when the key
    // is missing, its value is empty or not UTF-8.
    std::optional<std::string> value(const std::string& key) const;

    // The program of an Exec value: its first word, up to the first blank, or a
    // double-quoted word whose backslashes escape the next character; "%%" stands for "%".
    static std::optional<std::string> execProgram(std::string_view exec);

    // `text` with the line "key=value" added right after its [Desktop Entry] header, in the
    // header's line ending, every other byte as it was; nothing when the text has no such
    // group or the group has the key already (with any value, even an empty one).
    static std::optional<std::string> withKeyAdded(std::string_view text, std::string_view key, std::string_view value);

private:
    std::unordered_map<std::string, std::string> values_;
};
