#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneHistoryLoadResult.h"
#include "OrvaneCore/OrvaneHistoryRetentionPolicy.h"
#include "Support/Date.h"
#include "Support/Uuid.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The file operations of the history store, run synchronously on its worker thread.
class HistoryDirectory {
public:
    struct StoredItemFile {
        std::filesystem::path path;
        Date modificationDate;
    };

    HistoryDirectory(std::filesystem::path directory, OrvaneHistoryRetentionPolicy retentionPolicy,
                     std::function<Date()> now);

    const std::filesystem::path& path() const { return directory_; }

    OrvaneHistoryLoadResult load() const;
    void save(const OrvaneHistoryItem& item) const;
    void remove(const Uuid& id) const;
    void removeAll() const;

    // Deletes expired files, then those beyond the item limit; returns the survivors,
    // newest first.
    std::vector<StoredItemFile> pruneStoredItems(Date referenceDate) const;
    // Item files (extension "json" in any letter case, not hidden, regular files),
    // newest modification date first, equal dates by name.
    std::vector<StoredItemFile> storedItemFiles() const;

    static std::string fileName(const Uuid& id) { return id.lowercaseString() + ".json"; }

private:
    // Moves a file into "Corrupt" under a fresh name; gives up silently on failure.
    void quarantine(const std::filesystem::path& file) const;
    // Keeps the newest of several files holding one item and moves the others aside.
    struct LoadedFile;
    void resolveDuplicates(std::vector<LoadedFile>& loaded) const;
    // Renames every loaded file to its item's own file name where it can.
    void settleFileNames(std::vector<LoadedFile>& loaded) const;
    // Deletes the hidden temporary files of saves interrupted more than a minute ago.
    void removeInterruptedWrites(Date referenceDate) const;

    std::filesystem::path directory_;
    OrvaneHistoryRetentionPolicy retentionPolicy_;
    std::function<Date()> now_;
};
