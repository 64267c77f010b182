#pragma once

#include "Support/Clock.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop entries (".desktop" files) of the installed applications, read as data
// only: nothing in them is ever run. An entry's id is its path below an "applications"
// folder with "/" as "-" and without ".desktop"; of several files with one id the one
// in the earlier folder counts, and a hidden one hides the id. The index is read on
// first use and read again when a lookup finds nothing, at most once every 10 seconds.
class DesktopEntryIndex {
public:
    struct Entry {
        std::string id;
        std::optional<std::string> localizedName;
        std::optional<std::string> startupWMClass;
        // The program of the Exec line (its first word, unquoted), as written.
        std::optional<std::string> execProgram;
        bool operator==(const Entry&) const = default;
    };

    // `applicationFolders` in order of precedence; `locale` as in LANG
    // ("de_CH.UTF-8@euro"), empty or "C" for untranslated names.
    DesktopEntryIndex(std::vector<std::filesystem::path> applicationFolders, std::string locale, const Clock& clock);

    // The folders and locale of the session: $XDG_DATA_HOME (~/.local/share) and
    // $XDG_DATA_DIRS (/usr/local/share:/usr/share), each with "applications"; the
    // first of LC_ALL, LC_MESSAGES and LANG that is set.
    static DesktopEntryIndex fromEnvironment(const Clock& clock);
    static std::vector<std::filesystem::path> applicationFoldersFromEnvironment();
    static std::string localeFromEnvironment();

    // The entry of one id.
    std::optional<Entry> entry(const std::string& id);

    // The entry of a running application, the first answer winning: StartupWMClass
    // equal to the class, then to the instance; the id equal to either, ignoring case;
    // the id's last dot-separated part equal to either, ignoring case; the Exec
    // program's base name equal to `executableName`.
    std::optional<Entry> match(const std::optional<std::string>& windowClass,
                               const std::optional<std::string>& windowInstance,
                               const std::optional<std::string>& executableName);

    // One file's [Desktop Entry] group; nullopt when it is hidden or has no such group.
    static std::optional<Entry> parse(std::string_view text, std::string id, std::string_view locale);

private:
    std::optional<Entry> lookUp(const std::function<std::optional<Entry>()>& lookup);
    void scan();
    std::optional<Entry> findMatch(const std::optional<std::string>& windowClass,
                                   const std::optional<std::string>& windowInstance,
                                   const std::optional<std::string>& executableName) const;

    std::vector<std::filesystem::path> folders_;
    std::string locale_;
    const Clock* clock_;
    std::optional<Clock::Instant> lastScan_;
    // In order of id; hidden ids are absent.
    std::map<std::string, Entry> entries_;
};
