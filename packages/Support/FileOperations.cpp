/*
 * Wraps POSIX file calls, so that an error thrown from here carries the operation, the path and
 * the errno value. The central path is writeFileAtomically: it fills a hidden temporary file
 * beside the target, syncs it, renames it over the target and syncs the folder, so a reader finds
 * the old content or the new, not a mixture. atomicWriteTargetName maps such a temporary name back
 * to its target, so the naming in both must stay in step.
 */
#include "Support/FileOperations.h"

#include "Support/FileSystemError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The default argument reads errno at the call, before this body runs; pass a number where errno
// does not describe the failure.
[[noreturn]] void fail(const std::string& operation, const std::filesystem::path& path, int errorNumber = errno)
{
    throw FileSystemError(operation, path.string(), errorNumber);
}

// mkostemps replaces these six characters and needs them directly before the suffix.
constexpr std::string_view temporaryNameMarker = "XXXXXX";
constexpr std::string_view temporaryNameSuffix = ".tmp";

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Dates beyond what time_t holds are clamped to its range (converting them would be
// undefined, and in practice gives a date in the distant past).
timespec toTimespec(Date date)
{
    constexpr double earliest = static_cast<double>(std::numeric_limits<time_t>::min()); // -2^63, exact
    if (std::isnan(date.secondsSince1970)) {
        return timespec{0, 0};
    }
    // The largest time_t, 2^63 - 1, has no exact double, so the limit is tested against 2^63.
    if (date.secondsSince1970 >= -earliest) { // 2^63 and beyond
        return timespec{std::numeric_limits<time_t>::max(), 0};
    }
    if (date.secondsSince1970 < earliest) {
        return timespec{std::numeric_limits<time_t>::min(), 0};
    }
    // Rounding down keeps the nanoseconds non-negative before 1970: -1.25 becomes -2 seconds and
    // 750,000,000 nanoseconds.
    double seconds = std::floor(date.secondsSince1970);
    auto nanoseconds = std::llround((date.secondsSince1970 - seconds) * 1e9);
    // Rounding can reach a whole second: 0.9999999999 gives 1,000,000,000 nanoseconds, carried
    // over to 1 second and 0.
    if (nanoseconds >= 1'000'000'000) {
        seconds += 1;
        nanoseconds -= 1'000'000'000;
    }
    return timespec{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
}

// Makes a finished rename durable. Failures are ignored; the new file is already in place by then.
void syncDirectory(const std::filesystem::path& directory)
{
    Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

} // namespace

// Creates a/b/c by trying a, then a/b, then a/b/c. Existing parents keep their permissions, but
// the last folder gets mode even when it was there before.
void ensureDirectory(const std::filesystem::path& directory, mode_t mode)
{
    std::filesystem::path partial;
    for (const auto& component : directory) {
        partial /= component;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
            fail("create the folder", partial);
        }
    }
    // EEXIST is also reported for a plain file, so the type is checked here.
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        fail("read the folder", directory);
    }
    if (!S_ISDIR(status.st_mode)) {
        fail("create the folder", directory, ENOTDIR);
    }
    // mkdir reduces the mode by the umask; chmod applies it in full.
    if (::chmod(directory.c_str(), mode) != 0) {
        fail("set the permissions of", directory);
    }
}

namespace {

// Reads what is left of an open file.
std::string readAll(const Descriptor& fd, const std::filesystem::path& file)
{
    std::string bytes;
    struct stat status {};
    // The size only saves reallocations; the loop reads to the end of the file whatever it says.
    if (::fstat(fd.get(), &status) == 0 && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    char buffer[65536];
    for (;;) {
        const auto count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", file);
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace

std::string readFile(const std::filesystem::path& file)
{
    // O_NOFOLLOW refuses a symbolic link as the last component; links in parent folders are still
    // followed.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        fail("open", file);
    }
    return readAll(fd, file);
}

std::optional<std::string> readFileIfPresent(const std::filesystem::path& file)
{
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        // ENOTDIR means a parent is not a folder, so the file cannot exist either. Other errors
        // still throw.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        fail("open", file);
    }
    return readAll(fd, file);
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                         std::optional<Date> modificationDate)
{
    std::string hiddenName = ".";
    hiddenName += file.filename().string();
    hiddenName += '.';
    hiddenName += temporaryNameMarker;
    hiddenName += temporaryNameSuffix;
    // For notes.txt the template is .notes.txt.XXXXXX.tmp. Sharing the target's folder keeps the
    // rename within one directory, where it can replace the target in one step.
    std::string temporaryName = (file.parent_path() / hiddenName).string();
    Descriptor fd(::mkostemps(temporaryName.data(), static_cast<int>(temporaryNameSuffix.size()), O_CLOEXEC));
    if (fd.get() < 0) {
        fail("create a temporary file beside", file);
    }
    const std::filesystem::path temporary = temporaryName;
    try {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const auto count = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("write", temporary);
            }
            // write may take fewer bytes than asked; the next round continues from there.
            written += static_cast<std::size_t>(count);
        }
        if (::fchmod(fd.get(), mode) != 0) {
            fail("set the permissions of", temporary);
        }
        if (modificationDate) {
            // Set after the last write, which would otherwise move the modification date again.
            const timespec times[2] = {{0, UTIME_NOW}, toTimespec(*modificationDate)};
            if (::futimens(fd.get(), times) != 0) {
                fail("set the modification date of", temporary);
            }
        }
        // The content must reach the disk before the rename, or a crash could leave the target's
        // name on incomplete data.
        if (::fsync(fd.get()) != 0) {
            fail("write", temporary);
        }
        // Released first so that the destructor does not close the same number again, even when
        // this close fails.
        if (::close(fd.release()) != 0) {
            fail("write", temporary);
        }
        if (::rename(temporary.c_str(), file.c_str()) != 0) {
            fail("replace", file);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncDirectory(file.parent_path());
}

// Gives the permissions left after the umask: 0666 with a umask of 022 becomes 0644.
mode_t maskedByUmask(mode_t mode)
{
    // Linux reports the umask in /proc/self/status; setting and restoring it instead would
    // leave other threads a moment with the wrong one.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return mode & ~static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode & ~mask;
}

void removeFile(const std::filesystem::path& file)
{
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        fail("delete", file);
    }
}

// False covers every failure, not just an existing destination.
bool renameWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL) { // EINVAL: the file system cannot refuse to replace
        return false;
    }
    struct stat status {};
    // lstat also counts a dangling link as existing, and an error other than ENOENT refuses the
    // rename.
    if (::lstat(destination.c_str(), &status) == 0 || errno != ENOENT) {
        return false;
    }
    return ::rename(source.c_str(), destination.c_str()) == 0;
}

Date modificationDate(const struct stat& status)
{
    // A double near present-day times has steps of about 0.24 microseconds, so the nanoseconds are
    // not kept exactly.
    return Date{static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9};
}

std::optional<std::string> atomicWriteTargetName(std::string_view name)
{
    // "." + target + "." + six letters or digits + ".tmp"
    const std::size_t decoration = 1 + 1 + temporaryNameMarker.size() + temporaryNameSuffix.size();
    if (name.size() <= decoration || name.front() != '.' || !name.ends_with(temporaryNameSuffix)) {
        return std::nullopt;
    }
    const auto unique =
        name.substr(name.size() - temporaryNameSuffix.size() - temporaryNameMarker.size(), temporaryNameMarker.size());
    const bool uniqueIsAlphanumeric =
        std::all_of(unique.begin(), unique.end(), [](unsigned char character) { return std::isalnum(character) != 0; });
    // For .notes.txt.a1B2c3.tmp, 21 characters less a decoration of 12 plus 1 puts the dot at
    // index 10, and the 9 characters from index 1 are notes.txt.
    const std::size_t dot = name.size() - decoration + 1;
    if (!uniqueIsAlphanumeric || name[dot] != '.') {
        return std::nullopt;
    }
    return std::string(name.substr(1, dot - 1));
}
