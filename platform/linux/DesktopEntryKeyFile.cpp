/*
 * Reads the main group of a desktop file into a map of keys, and can add a key to such a file's
 * text. `parse` walks the lines and stores values with their escapes undone, and `value` decides
 * on reading whether a stored one is usable. `execProgram` works on an Exec value after that, so
 * its quoting is a second layer on top of the escapes. `withKeyAdded` walks the raw text by the
 * same line rules instead of using the map, which would lose comments, order and other groups.
 */
#include "linux/DesktopEntryKeyFile.h"

#include "Support/UnicodeText.h"

namespace {

// Strips blanks and tabs, not '\r', so callers take the line ending off first. The result points
// into the caller's text.
std::string_view trimmed(std::string_view text)
{
    const auto isSpace = [](char character) { return character == ' ' || character == '\t'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The escapes of a value: \s, \n, \t, \r and \\; any other backslash stays as written.
std::string unescaped(std::string_view value)
{
    std::string text;
    text.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[index] != '\\' || index + 1 == value.size()) {
            text.push_back(value[index]);
            continue;
        }
        switch (value[index + 1]) {
        case 's': text.push_back(' '); break;
        case 'n': text.push_back('\n'); break;
        case 't': text.push_back('\t'); break;
        case 'r': text.push_back('\r'); break;
        case '\\': text.push_back('\\'); break;
        default: text.append(value.substr(index, 2)); break;
        }
        // Steps over the second character too, so that \\s comes out as \s and its last two
        // characters are not read as an escaped blank.
        ++index;
    }
    return text;
}

} // namespace

std::optional<DesktopEntryKeyFile> DesktopEntryKeyFile::parse(std::string_view text)
{
    // A UTF-8 byte order mark would otherwise be part of the first line and keep a header there
    // from being recognised.
    if (text.starts_with("\xef\xbb\xbf")) {
        text.remove_prefix(3);
    }
    DesktopEntryKeyFile file;
    bool inGroup = false;
    bool sawGroup = false;
    while (!text.empty()) {
        const auto lineEnd = text.find('\n');
        auto line = text.substr(0, lineEnd);
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = trimmed(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other header, such as "[Desktop Action new]", ends the group, so its Name or
            // Exec can't be taken for the application's own.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) {
            continue;
        }
        // The line splits at its first '=', so "Exec=env A=1 run" keeps "env A=1 run" as the
        // value. Trimming comes before unescaping, which lets a leading blank written as \s
        // survive. try_emplace leaves an earlier value of the key in place, even an empty one.
        file.values_.try_emplace(std::string(trimmed(line.substr(0, equals))),
                                 unescaped(trimmed(line.substr(equals + 1))));
    }
    if (!sawGroup) {
        return std::nullopt;
    }
    return file;
}

std::optional<std::string> DesktopEntryKeyFile::value(const std::string& key) const
{
    const auto found = values_.find(key);
    if (found == values_.end() || found->second.empty() || !isValidUtf8(found->second)) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> DesktopEntryKeyFile::execProgram(std::string_view exec)
{
    exec = trimmed(exec);
    std::string program;
    // Adds one character and moves the caller's index past the second sign of "%%". A single '%'
    // is added as it stands.
    const auto append = [&program, &exec](std::size_t& index) {
        if (exec[index] == '%' && index + 1 < exec.size() && exec[index + 1] == '%') {
            ++index;
        }
        program.push_back(exec[index]);
    };
    if (!exec.empty() && exec.front() == '"') {
        // "/opt/My App/run" in quotes, followed by %U, gives /opt/My App/run. Without a closing
        // quote everything to the end counts as the program.
        for (std::size_t index = 1; index < exec.size() && exec[index] != '"'; ++index) {
            if (exec[index] == '\\' && index + 1 < exec.size()) {
                ++index;
                program.push_back(exec[index]);
                continue;
            }
            append(index);
        }
    } else {
        const auto word = exec.substr(0, exec.find_first_of(" \t"));
        for (std::size_t index = 0; index < word.size(); ++index) {
            append(index);
        }
    }
    if (program.empty()) {
        return std::nullopt;
    }
    return program;
}

std::optional<std::string> DesktopEntryKeyFile::withKeyAdded(std::string_view text, std::string_view key,
                                                             std::string_view value)
{
    std::optional<std::size_t> insertAt;
    std::string_view lineEnding = "\n";
    bool inGroup = false;
    // The walk starts after a byte order mark, but offsets count from the start of `text`, so the
    // mark is copied along with the rest.
    std::size_t start = text.starts_with("\xef\xbb\xbf") ? 3 : 0;
    while (start < text.size()) {
        const auto lineEnd = text.find('\n', start);
        const std::size_t next = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        auto line = text.substr(start, next - start);
        const bool endsWithNewline = line.ends_with('\n');
        const bool endsWithReturn = line.ends_with("\r\n");
        line = trimmed(line.substr(0, line.size() - (endsWithReturn ? 2 : endsWithNewline ? 1 : 0)));
        start = next;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            // The first header fixes the place and the line ending. The walk goes on, because the
            // key may stand further down or in a repeated group, and then nothing is added.
            if (inGroup && !insertAt) {
                insertAt = next;
                lineEnding = endsWithReturn ? "\r\n" : "\n";
            }
            continue;
        }
        const auto equals = line.find('=');
        if (inGroup && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key) {
            return std::nullopt;
        }
    }
    if (!insertAt) {
        return std::nullopt;
    }
    std::string amended(text.substr(0, *insertAt));
    // The header may be the last line and lack a newline; without one the key would be glued to
    // it.
    if (!amended.ends_with('\n')) {
        amended += lineEnding;
    }
    // The value goes in as given, while `parse` undoes escapes, so it has to arrive already
    // escaped.
    amended.append(key).append("=").append(value).append(lineEnding);
    amended.append(text.substr(*insertAt));
    return amended;
}
