#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

TEST(FileOperations, AFileThatIsNotThereReadsAsNothingWhileReadFileStillFails)
{
    TemporaryFolder folder;
    std::ofstream(folder / "plain") << "x";
    // No such file; a folder on the way that is missing; one that is a file.
    for (const std::filesystem::path& missing :
         {folder / "missing.json", folder / "no-folder" / "missing.json", folder / "plain" / "missing.json"}) {
        EXPECT_EQ(readFileIfPresent(missing), std::nullopt) << missing;
        EXPECT_THROW(readFile(missing), FileSystemError) << missing;
    }
}

TEST(FileOperations, AFileThatIsThereReadsWholeAndOneThatCannotBeReadStillFails)
{
    TemporaryFolder folder;
    const std::string bytes(200'000, 'b');
    std::ofstream(folder / "present", std::ios::binary) << bytes;
    EXPECT_EQ(readFileIfPresent(folder / "present"), bytes);

    // A symbolic link is refused, a folder cannot be read: neither counts as absent.
    std::filesystem::create_symlink(folder / "present", folder / "link");
    std::filesystem::create_directory(folder / "folder");
    for (const std::filesystem::path& unreadable : {folder / "link", folder / "folder"}) {
        EXPECT_THROW(readFileIfPresent(unreadable), FileSystemError) << unreadable;
    }
}
