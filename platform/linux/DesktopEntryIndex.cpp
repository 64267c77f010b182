/*
 * Answers which installed application an id or a running window belongs to, from a map built out
 * of the desktop files on disk. Both kinds of lookup go through `lookUp`, which decides when
 * `scan` has to fill the map. A scan walks the folders in order of precedence, reads each file
 * that is first with its id and hands the text to `parse`, which leaves the file's syntax to
 * DesktopEntryKeyFile. Lookups change the map and the time of the last scan without a lock, so
 * calls on one index must not overlap.
 */
#include "linux/DesktopEntryIndex.h"

#include "linux/DesktopEntryKeyFile.h"

#include "Support/StartupTrace.h"
#include "Support/UnicodeText.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <system_error>

namespace {

// A miss sooner than this after the last scan is answered from the map as it is, so repeated
// questions about an unknown window don't walk the disk each time.
constexpr auto rescanInterval = std::chrono::seconds(10);
// Desktop entries are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t largestEntryFile = 1024 * 1024;

// The Name keys to try for a locale "lang_COUNTRY.ENCODING@MODIFIER", most specific first.
std::vector<std::string> nameKeys(std::string_view locale)
{
    // For "de_CH.UTF-8@euro" the pieces are "@euro", "de" and "_CH", and the keys
    // Name[de_CH@euro], Name[de_CH], Name[de@euro], Name[de] and Name. Modifier and country keep
    // their leading sign, so the pieces join without further tests. The modifier has to come off
    // first: cutting at the dot would take it away with the encoding.
    std::string modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = "@" + std::string(locale.substr(at + 1));
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const auto underscore = locale.find('_');
    const std::string language(locale.substr(0, underscore));
    const std::string country = underscore == std::string_view::npos ? "" : std::string(locale.substr(underscore));

    std::vector<std::string> keys;
    // "C", "POSIX" and an empty locale ask for untranslated names, which leaves the plain Name key
    // added below.
    if (!language.empty() && language != "C" && language != "POSIX") {
        if (!country.empty() && !modifier.empty()) {
            keys.push_back("Name[" + language + country + modifier + "]");
        }
        if (!country.empty()) {
            keys.push_back("Name[" + language + country + "]");
        }
        if (!modifier.empty()) {
            keys.push_back("Name[" + language + modifier + "]");
        }
        keys.push_back("Name[" + language + "]");
    }
    keys.push_back("Name");
    return keys;
}

// Compares as QString so that letters beyond ASCII match whatever their case, too.
bool equalsIgnoringCase(const std::string& left, const std::string& right)
{
    return QString::fromStdString(left).compare(QString::fromStdString(right), Qt::CaseInsensitive) == 0;
}

// "org.example.Editor" gives "Editor"; an id without a dot comes back whole. An id ending in a dot
// gives an empty string, which matches nothing because findMatch drops empty names.
std::string lastComponent(const std::string& id)
{
    const auto dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

std::optional<std::string> readEntryFile(const std::filesystem::path& file)
{
    std::error_code error;
    // The size is asked for before anything is read, so an oversized file never gets into memory.
    // An empty file is no failure: it gives an empty text, which `parse` then turns down for
    // having no group.
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > largestEntryFile) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        return std::nullopt;
    }
    return text;
}

// The desktop files below one applications folder, by id, in path order.
std::vector<std::pair<std::string, std::filesystem::path>> entryFiles(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    std::error_code error;
    // A folder that doesn't exist sets `error`, and the loop is skipped: the result is an empty
    // list. An error further along ends the walk and keeps the files found so far.
    std::filesystem::recursive_directory_iterator iterator(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && iterator != std::filesystem::recursive_directory_iterator(); iterator.increment(error)) {
        const auto& path = iterator->path();
        // A separate error code, because the loop ends on `error`: one file whose status can't be
        // read must not stop the walk.
        std::error_code statusError;
        if (path.extension() != ".desktop" || !std::filesystem::is_regular_file(path, statusError)) {
            continue;
        }
        // "kde/editor.desktop" below the folder becomes "kde-editor".
        auto id = path.lexically_relative(folder).replace_extension().generic_string();
        std::ranges::replace(id, '/', '-');
        if (!id.empty() && isValidUtf8(id)) {
            files.emplace_back(std::move(id), path);
        }
    }
    // A directory lists its files in no fixed order, and two of them can share an id:
    // "a/b.desktop" and "a-b.desktop" both give "a-b". Sorting makes the same one come first in
    // every scan, here "a/b.desktop", as paths compare part by part.
    std::ranges::sort(files, {}, [](const auto& file) { return file.second; });
    return files;
}

// A relative path counts as unset, so the folders never depend on the working directory.
std::filesystem::path absoluteFolderOrEmpty(const char* value)
{
    if (value == nullptr) {
        return {};
    }
    std::filesystem::path folder(value);
    return folder.is_absolute() ? folder : std::filesystem::path();
}

} // namespace

// Nothing is read here; the first lookup does the scan. The clock is kept by address and must
// outlive the index.
DesktopEntryIndex::DesktopEntryIndex(std::vector<std::filesystem::path> applicationFolders, std::string locale,
                                     const Clock& clock)
    : folders_(std::move(applicationFolders)), locale_(std::move(locale)), clock_(&clock)
{
}

DesktopEntryIndex DesktopEntryIndex::fromEnvironment(const Clock& clock)
{
    return DesktopEntryIndex(applicationFoldersFromEnvironment(), localeFromEnvironment(), clock);
}

std::vector<std::filesystem::path> DesktopEntryIndex::applicationFoldersFromEnvironment()
{
    std::vector<std::filesystem::path> folders;
    // The user's folder goes first and so takes precedence over the system's. With neither
    // variable holding an absolute path, the list starts with the system folders.
    auto dataHome = absoluteFolderOrEmpty(std::getenv("XDG_DATA_HOME"));
    if (dataHome.empty()) {
        if (const auto home = absoluteFolderOrEmpty(std::getenv("HOME")); !home.empty()) {
            dataHome = home / ".local" / "share";
        }
    }
    if (!dataHome.empty()) {
        folders.push_back(dataHome / "applications");
    }
    const char* dataDirectories = std::getenv("XDG_DATA_DIRS");
    std::string_view remaining =
        dataDirectories != nullptr && *dataDirectories != '\0' ? dataDirectories : "/usr/local/share:/usr/share";
    // Empty and relative parts are passed over: "/a::b:/c" gives "/a/applications" and
    // "/c/applications".
    while (!remaining.empty()) {
        const auto colon = remaining.find(':');
        const std::string part(remaining.substr(0, colon));
        remaining = colon == std::string_view::npos ? std::string_view() : remaining.substr(colon + 1);
        if (const auto folder = absoluteFolderOrEmpty(part.c_str()); !folder.empty()) {
            folders.push_back(folder / "applications");
        }
    }
    return folders;
}

std::string DesktopEntryIndex::localeFromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to an empty string counts as unset, and the next one is asked.
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::parse(std::string_view text, std::string id,
                                                                 std::string_view locale)
{
    const auto file = DesktopEntryKeyFile::parse(text);
    if (!file || file->value("Hidden") == "true") {
        return std::nullopt;
    }
    Entry entry{.id = std::move(id)};
    // `value` returns nothing for an empty or non-UTF-8 value, so a broken translation falls
    // through to the next, less specific name.
    for (const auto& key : nameKeys(locale)) {
        if (auto name = file->value(key)) {
            entry.localizedName = std::move(name);
            break;
        }
    }
    entry.startupWMClass = file->value("StartupWMClass");
    if (const auto exec = file->value("Exec")) {
        entry.execProgram = DesktopEntryKeyFile::execProgram(*exec);
    }
    return entry;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::entry(const std::string& id)
{
    // The entry is copied out, because a later scan clears the map. `lookUp` may run this function
    // twice, before and after a rescan.
    return lookUp([this, &id]() -> std::optional<Entry> {
        const auto found = entries_.find(id);
        return found == entries_.end() ? std::nullopt : std::optional(found->second);
    });
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::match(const std::optional<std::string>& windowClass,
                                                                 const std::optional<std::string>& windowInstance,
                                                                 const std::optional<std::string>& executableName)
{
    return lookUp([&] { return findMatch(windowClass, windowInstance, executableName); });
}

// An answer that is found never causes a scan, so changed or removed files go unnoticed until some
// lookup misses. A miss 4 seconds after the last scan returns nothing; one at 10 seconds scans and
// tries once more.
std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::lookUp(const std::function<std::optional<Entry>()>& lookup)
{
    if (!lastScan_) {
        scan();
        return lookup();
    }
    auto found = lookup();
    if (!found && clock_->now() - *lastScan_ >= rescanInterval) {
        scan();
        found = lookup();
    }
    return found;
}

void DesktopEntryIndex::scan()
{
    const StartupTrace::Step step("desktop entries");
    // Set even if the scan finds nothing, so empty folders too are not walked again before the
    // interval is over.
    lastScan_ = clock_->now();
    entries_.clear();
    std::set<std::string> claimed;
    for (const auto& folder : folders_) {
        for (const auto& [id, file] : entryFiles(folder)) {
            // The id is claimed before the file is read, so a hidden or unreadable file still
            // keeps later folders from supplying the id. The map can't serve for this, as such ids
            // never get into it.
            if (!claimed.insert(id).second) {
                continue;
            }
            const auto text = readEntryFile(file);
            if (auto parsed = text ? parse(*text, id, locale_) : std::nullopt) {
                entries_.emplace(id, std::move(*parsed));
            }
        }
    }
}

std::optional<DesktopEntryIndex::Entry>
DesktopEntryIndex::findMatch(const std::optional<std::string>& windowClass,
                             const std::optional<std::string>& windowInstance,
                             const std::optional<std::string>& executableName) const
{
    // Each rule below tries the class and then the instance before a weaker rule gets its turn.
    // Empty names are left out, since they would equal an empty last part of an id.
    std::vector<std::string> names;
    for (const auto& name : {windowClass, windowInstance}) {
        if (name && !name->empty()) {
            names.push_back(*name);
        }
    }
    // The map is sorted by id, so of several matching entries the one with the smallest id wins.
    const auto first = [this](const std::function<bool(const Entry&)>& matches) -> std::optional<Entry> {
        for (const auto& [id, entry] : entries_) {
            if (matches(entry)) {
                return entry;
            }
        }
        return std::nullopt;
    };
    for (const auto& name : names) {
        // Compared exactly, case included; an entry without the key equals no name.
        if (auto found = first([&name](const Entry& entry) { return entry.startupWMClass == name; })) {
            return found;
        }
    }
    for (const auto& name : names) {
        if (auto found = first([&name](const Entry& entry) { return equalsIgnoringCase(entry.id, name); })) {
            return found;
        }
    }
    for (const auto& name : names) {
        if (auto found =
                first([&name](const Entry& entry) { return equalsIgnoringCase(lastComponent(entry.id), name); })) {
            return found;
        }
    }
    // An Exec program "/usr/bin/editor" matches "editor". Entries without a program are passed
    // over.
    if (executableName && !executableName->empty()) {
        return first([&executableName](const Entry& entry) {
            return entry.execProgram && std::filesystem::path(*entry.execProgram).filename() == *executableName;
        });
    }
    return std::nullopt;
}
