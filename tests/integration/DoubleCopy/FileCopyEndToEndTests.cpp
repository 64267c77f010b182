/*
 * Checks that files offered on a real X server's clipboard come back as the URLs they stand for.
 * Each case goes through copyAndResolve, which writes the offered bytes to files, launches an
 * owner program that serves them, waits for the clipboard adapter to count a new change and then
 * resolves the payload. The X server is shared by the suite, while the connection, the clipboard
 * and the launched owners belong to one test.
 */
#include "WaitUntil.h"
#include "XvfbServer.h"

#include "DoubleCopyKit/PasteboardPayloadResolver.h"
#include "RunTask.h"
#include "TemporaryFolder.h"
#include "linux/BootTimeClock.h"
#include "linux/x11/X11Clipboard.h"
#include "linux/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Payload = CopiedPasteboardPayload;

// Files copied in a file manager, as the clipboard of a real X server carries them: the
// owner serves the exact bytes of each list, and the resolver reads them through the
// production clipboard adapter.
class FileCopyEndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    ~FileCopyEndToEndTest() override
    {
        // Runs before any member is destroyed, so the owners stop while the folder and the
        // connection still exist.
        for (const auto process : programs) {
            server->stop(process);
        }
    }

    // Copies the given targets, each with the exact bytes given, and reads the payload.
    std::optional<Payload> copyAndResolve(const std::vector<std::pair<std::string, std::string>>& offered)
    {
        // Read before the launch: an owner that took the clipboard sooner would already be in the
        // count, and the wait below would time out.
        const auto before = clipboard.changeCount();
        std::vector<std::string> arguments{CLIPBOARD_OWNER_PROGRAM};
        for (const auto& [target, bytes] : offered) {
            // The counter spans calls, so an owner left running from an earlier case keeps its own
            // files. The stream is a temporary, closed at the end of its statement and thus before
            // the launch.
            const auto path = folder / ("offer-" + std::to_string(offers++));
            std::ofstream(path, std::ios::binary) << bytes;
            arguments.push_back("--type-file");
            arguments.push_back(target + "=" + path.string());
        }
        programs.push_back(server->launch(arguments));
        EXPECT_TRUE(waitUntil([&] { return clipboard.changeCount() > before; }));
        auto payload = runTask(PasteboardPayloadResolver::resolve(clipboard));
        // Lets the reads' cancelled time limits end.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        return payload;
    }

    static inline XvfbServer* server = nullptr;
    XcbConnection connection{server->display()};
    BootTimeClock clock;
    X11Clipboard clipboard{connection, clock};
    TemporaryFolder folder;
    int offers = 0;
    std::vector<pid_t> programs;
};

} // namespace

TEST_F(FileCopyEndToEndTest, ReadsTheFilesOfEveryListAFileManagerOffers)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> offered;
        std::vector<std::string> files;
    };
    // The lengths are explicit because a string built from a plain literal would stop at the NUL:
    // the first list is 25 characters and the NUL, 26 in all.
    const std::vector<Case> cases{
        {"one file, the list ending in a NUL byte",
         {{"text/uri-list", std::string("file:///home/me/notes.txt\0", 26)}, {"UTF8_STRING", "/home/me/notes.txt"}},
         {"file:///home/me/notes.txt"}},
        {"two files, the list ending in a NUL byte",
         {{"text/uri-list", std::string("file:///home/me/notes.txt\r\nfile:///home/me/second.txt\0", 54)}},
         {"file:///home/me/notes.txt", "file:///home/me/second.txt"}},
        {"GNOME's list beside a URI list of web addresses",
         {{"text/uri-list", "https://example.com/\r\n"},
          {"x-special/gnome-copied-files", std::string("copy\nfile:///home/me/caf%E9.txt\0", 32)}},
         {"file:///home/me/caf%E9.txt"}},
    };
    for (const auto& [name, offered, files] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(copyAndResolve(offered), (Payload{Payload::FileURLs{files}}));
    }
}
