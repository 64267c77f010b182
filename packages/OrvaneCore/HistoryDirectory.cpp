#include "OrvaneCore/HistoryDirectory.h"

#include "OrvaneCore/PersistedOrvaneDocument.h"
#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t directoryMode = 0700;
constexpr mode_t itemFileMode = 0600;
constexpr const char* quarantineFolderName = "Corrupt";
// A temporary file of an interrupted save is removed once it is this old (seconds);
// a younger one may belong to a save still in progress.
constexpr double interruptedWriteAge = 60;

bool hasJsonExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return extension == "json";
}

std::string withoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The moved file's name without its extension, "." and a fresh identifier; the first
// part is shortened (on a character boundary) when the whole would exceed the file
// system's limit on a name, so that a long-named file can still be moved aside.
std::string quarantineName(std::string stem, const Uuid& id)
{
    const std::string tail = "." + id.lowercaseString() + ".json.invalid";
    const std::size_t stemLimit = NAME_MAX - tail.size();
    if (stem.size() > stemLimit) {
        std::size_t end = stemLimit;
        while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) {
            --end; // do not cut a UTF-8 sequence apart
        }
        stem.resize(end);
    }
    return stem + tail;
}

class DirectoryStream {
public:
    explicit DirectoryStream(const std::filesystem::path& path) : stream_(::opendir(path.c_str()))
    {
        if (stream_ == nullptr) {
            throw FileSystemError("list the folder", path.string(), errno);
        }
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() { ::closedir(stream_); }
    DIR* get() const { return stream_; }

private:
    DIR* stream_;
};

} // namespace

struct HistoryDirectory::LoadedFile {
    StoredItemFile file;
    OrvaneHistoryItem item;
};

HistoryDirectory::HistoryDirectory(std::filesystem::path directory, OrvaneHistoryRetentionPolicy retentionPolicy,
                                   std::function<Date()> now)
    : directory_(std::move(directory)), retentionPolicy_(retentionPolicy), now_(std::move(now))
{
}

std::vector<HistoryDirectory::StoredItemFile> HistoryDirectory::storedItemFiles() const
{
    DirectoryStream stream(directory_);
    std::vector<StoredItemFile> files;
    errno = 0;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name.front() == '.' || !hasJsonExtension(name)) {
            continue;
        }
        struct stat status {};
        if (::fstatat(::dirfd(stream.get()), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode)) {
            continue;
        }
        files.push_back(StoredItemFile{directory_ / name, modificationDate(status)});
        errno = 0;
    }
    if (errno != 0) {
        throw FileSystemError("list the folder", directory_.string(), errno);
    }
    std::sort(files.begin(), files.end(), [](const StoredItemFile& left, const StoredItemFile& right) {
        if (left.modificationDate != right.modificationDate) {
            return left.modificationDate > right.modificationDate;
        }
        return left.path.filename().string() < right.path.filename().string();
    });
    return files;
}

std::vector<HistoryDirectory::StoredItemFile> HistoryDirectory::pruneStoredItems(Date referenceDate) const
{
    const Date cutOff = referenceDate.addingSeconds(-retentionPolicy_.maximumAge);
    std::vector<StoredItemFile> expired;
    std::vector<StoredItemFile> kept;
    for (auto& file : storedItemFiles()) {
        (file.modificationDate < cutOff ? expired : kept).push_back(std::move(file));
    }
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(retentionPolicy_.maximumItemCount, 0));
    for (const auto& file : expired) {
        removeFile(file.path);
    }
    for (std::size_t index = limit; index < kept.size(); ++index) {
        removeFile(kept[index].path);
    }
    if (kept.size() > limit) {
        kept.resize(limit);
    }
    return kept;
}

OrvaneHistoryLoadResult HistoryDirectory::load() const
{
    ensureDirectory(directory_, directoryMode);
    const Date referenceDate = now_();
    removeInterruptedWrites(referenceDate);
    OrvaneHistoryLoadResult result;
    std::vector<LoadedFile> loaded;
    for (auto& file : pruneStoredItems(referenceDate)) {
        try {
            auto document = PersistedOrvaneDocument::decode(readFile(file.path));
            loaded.push_back(LoadedFile{std::move(file), std::move(document.item)});
        } catch (const std::exception&) {
            ++result.quarantinedItemCount;
            quarantine(file.path);
        }
    }
    resolveDuplicates(loaded);
    settleFileNames(loaded);
    for (auto& entry : loaded) {
        result.items.push_back(std::move(entry.item));
    }
    std::sort(result.items.begin(), result.items.end(),
              [](const OrvaneHistoryItem& left, const OrvaneHistoryItem& right) {
                  if (left.updatedAt() != right.updatedAt()) {
                      return left.updatedAt() > right.updatedAt();
                  }
                  // Upper-case hexadecimal text sorts as the bytes do.
                  return left.id() < right.id();
              });
    return result;
}

// Several files can hold one item (a file renamed by hand, or one whose name does not
// match its id, saved again under its own name). Showing a stale copy would let the
// next save overwrite newer content, so the newest copy wins: latest `updatedAt`, then
// the file named after the id, then the oldest file (the later in listing order). The
// others go into "Corrupt" without counting as unreadable.
void HistoryDirectory::resolveDuplicates(std::vector<LoadedFile>& loaded) const
{
    std::map<Uuid, std::size_t> winners;
    std::vector<bool> superseded(loaded.size(), false);
    for (std::size_t index = 0; index < loaded.size(); ++index) {
        auto [found, inserted] = winners.emplace(loaded[index].item.id(), index);
        if (inserted) {
            continue;
        }
        const auto& current = loaded[found->second];
        const auto& candidate = loaded[index];
        const std::string ownName = fileName(candidate.item.id());
        bool candidateWins = candidate.item.updatedAt() > current.item.updatedAt();
        if (candidate.item.updatedAt() == current.item.updatedAt()) {
            const bool candidateOwnName = candidate.file.path.filename() == ownName;
            const bool currentOwnName = current.file.path.filename() == ownName;
            candidateWins = candidateOwnName || !currentOwnName;
        }
        const std::size_t loser = candidateWins ? found->second : index;
        superseded[loser] = true;
        if (candidateWins) {
            found->second = index;
        }
    }
    if (winners.size() == loaded.size()) {
        return;
    }
    std::vector<LoadedFile> kept;
    for (std::size_t index = 0; index < loaded.size(); ++index) {
        if (superseded[index]) {
            quarantine(loaded[index].file.path);
        } else {
            kept.push_back(std::move(loaded[index]));
        }
    }
    loaded = std::move(kept);
}

// Saving and removing address an item by its id's own file name, so a kept file under
// any other name would survive a removal and could be overwritten by the save of
// another item (two names swapped by hand). Each file takes its own name when that
// name is free; names held by each other in a ring are freed by stepping one file
// aside under a fresh name first. A name held by anything else is left alone.
void HistoryDirectory::settleFileNames(std::vector<LoadedFile>& loaded) const
{
    const auto ownPath = [this](const LoadedFile& entry) { return directory_ / fileName(entry.item.id()); };
    // Each round either settles a file for good or steps one aside to free a name, so
    // twice the number of files bounds the work even when renames keep failing.
    for (std::size_t round = 0; round < 2 * loaded.size(); ++round) {
        bool settledAny = false;
        for (auto& entry : loaded) {
            const auto own = ownPath(entry);
            if (entry.file.path != own && renameWithoutReplacing(entry.file.path, own)) {
                entry.file.path = own;
                settledAny = true;
            }
        }
        if (settledAny) {
            continue;
        }
        bool steppedAside = false;
        for (const auto& entry : loaded) {
            const auto own = ownPath(entry);
            if (entry.file.path == own) {
                continue;
            }
            const auto holder = std::find_if(loaded.begin(), loaded.end(),
                                             [&own](const LoadedFile& other) { return other.file.path == own; });
            if (holder == loaded.end()) {
                continue;
            }
            // Still a visible item file, so an interruption here loses nothing.
            const auto aside =
                directory_ / (holder->item.id().lowercaseString() + "." + Uuid::random().lowercaseString() + ".json");
            if (renameWithoutReplacing(holder->file.path, aside)) {
                holder->file.path = aside;
                steppedAside = true;
                break;
            }
        }
        if (!steppedAside) {
            return;
        }
    }
}

void HistoryDirectory::removeInterruptedWrites(Date referenceDate) const
{
    const Date cutOff = referenceDate.addingSeconds(-interruptedWriteAge);
    DirectoryStream stream(directory_);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with('.')) {
            continue;
        }
        const auto target = atomicWriteTargetName(name);
        if (!target || !hasJsonExtension(*target)) {
            continue;
        }
        struct stat status {};
        if (::fstatat(::dirfd(stream.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode) && modificationDate(status) < cutOff) {
            stale.emplace_back(name);
        }
    }
    for (const auto& name : stale) {
        ::unlinkat(::dirfd(stream.get()), name.c_str(), 0); // tried again at the next load
    }
}

void HistoryDirectory::save(const OrvaneHistoryItem& item) const
{
    ensureDirectory(directory_, directoryMode);
    const std::string bytes = PersistedOrvaneDocument::encode(item);
    writeFileAtomically(directory_ / fileName(item.id()), bytes, itemFileMode, item.updatedAt());
    pruneStoredItems(now_());
}

void HistoryDirectory::remove(const Uuid& id) const
{
    removeFile(directory_ / fileName(id));
}

void HistoryDirectory::removeAll() const
{
    std::error_code error;
    std::filesystem::remove_all(directory_, error);
    if (error) {
        throw FileSystemError("delete", directory_.string(), error.value());
    }
    ensureDirectory(directory_, directoryMode);
}

void HistoryDirectory::quarantine(const std::filesystem::path& file) const
{
    const auto folder = directory_ / quarantineFolderName;
    try {
        ensureDirectory(folder, directoryMode);
    } catch (const FileSystemError&) {
        return; // tried, and counted, again at the next load
    }
    const auto name = quarantineName(withoutExtension(file.filename().string()), Uuid::random());
    std::error_code ignored;
    std::filesystem::rename(file, folder / name, ignored);
}
