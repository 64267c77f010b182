#include "OrvaneCore/HistoryDirectory.h"

#include "OrvaneCore/PersistedOrvaneDocument.h"
#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace {

constexpr mode_t directoryMode = 0700;
constexpr mode_t itemFileMode = 0600;
constexpr const char* quarantineFolderName = "Corrupt";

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
        if (::fstatat(::dirfd(stream.get()), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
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
    OrvaneHistoryLoadResult result;
    std::vector<LoadedFile> loaded;
    for (auto& file : pruneStoredItems(now_())) {
        try {
            auto document = PersistedOrvaneDocument::decode(readFile(file.path));
            loaded.push_back(LoadedFile{std::move(file), std::move(document.item)});
        } catch (const std::exception&) {
            ++result.quarantinedItemCount;
            quarantine(file.path);
        }
    }
    resolveDuplicates(loaded);
    for (auto& entry : loaded) {
        result.items.push_back(std::move(entry.item));
    }
    std::sort(result.items.begin(), result.items.end(), [](const OrvaneHistoryItem& left, const OrvaneHistoryItem& right) {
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
// others go into "Corrupt" without counting as unreadable, and the winner takes the
// id's own file name so that removing the item cannot bring a stale twin back.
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
    for (auto& entry : kept) {
        const auto ownPath = directory_ / fileName(entry.item.id());
        if (entry.file.path != ownPath && renameWithoutReplacing(entry.file.path, ownPath)) {
            entry.file.path = ownPath;
        }
    }
    loaded = std::move(kept);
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
