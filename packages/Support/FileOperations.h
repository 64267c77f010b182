#pragma once

#include "Support/Date.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Blocking file operations with POSIX modes and dates; every failure throws
// FileSystemError. Run them off the main thread.

// Creates the folder and any missing parents with `mode`, then sets `mode` on the
// folder itself (also when it existed before).
void ensureDirectory(const std::filesystem::path& directory, mode_t mode);

// Reads a regular file whole; a symbolic link is refused.
std::string readFile(const std::filesystem::path& file);

// As readFile, but a file that is not there (nor its folder) gives nothing instead of an
// error: for files whose absence is the usual case, read at start, where a thrown error costs
// the unwinder's first run.
std::optional<std::string> readFileIfPresent(const std::filesystem::path& file);

// Replaces `file` in one step: the bytes go to a hidden temporary file beside it
// (a name that starts with "." and ends in ".tmp"), which gets `mode` and the given
// modification date, is flushed to disk and then renamed over `file`.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                         std::optional<Date> modificationDate = std::nullopt);

// `mode` as the process's umask leaves it for a new file, read without changing the umask
// (safe while other threads create files).
mode_t maskedByUmask(mode_t mode);

// For the name of a temporary file that writeFileAtomically leaves behind when it is
// interrupted, the name of the file it was to replace; nothing for any other name.
std::optional<std::string> atomicWriteTargetName(std::string_view name);

// Deletes a file; one that does not exist counts as deleted.
void removeFile(const std::filesystem::path& file);

// Renames a file unless `destination` already exists; returns whether it moved.
bool renameWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

Date modificationDate(const struct stat& status);
