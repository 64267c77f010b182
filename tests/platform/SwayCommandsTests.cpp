#include "linux/SwayCommands.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stand-in for sway's IPC socket, answering each command it reads with the next of
// `answers` (an empty one: no answer, then the connection stays open unanswered).
class SwaySocket {
public:
    SwaySocket(const TemporaryFolder& folder, std::vector<std::string> answers)
        : path_((folder / "sway-ipc.sock").string())
    {
        listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listening_, 1);
        server_ = std::thread([this, answers = std::move(answers)] { serve(answers); });
    }
    ~SwaySocket()
    {
        ::shutdown(listening_, SHUT_RDWR);
        if (connection_ >= 0) {
            ::shutdown(connection_, SHUT_RDWR);
        }
        server_.join();
        ::close(listening_);
        if (connection_ >= 0) {
            ::close(connection_);
        }
    }

    const std::string& path() const { return path_; }
    // The frames received, as bytes.
    std::vector<std::string> received() const
    {
        const std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void serve(const std::vector<std::string>& answers)
    {
        connection_ = ::accept(listening_, nullptr, nullptr);
        for (const std::string& answer : answers) {
            char header[14];
            if (::recv(connection_, header, sizeof header, MSG_WAITALL) != sizeof header) {
                return;
            }
            std::uint32_t length = 0;
            std::memcpy(&length, header + 6, 4);
            std::string payload(length, '\0');
            ::recv(connection_, payload.data(), length, MSG_WAITALL);
            {
                const std::lock_guard lock(mutex_);
                received_.push_back(std::string(header, sizeof header) + payload);
            }
            if (answer.empty()) {
                continue;
            }
            std::string frame = "i3-ipc";
            const auto answerLength = static_cast<std::uint32_t>(answer.size());
            const std::uint32_t type = 0;
            frame.append(reinterpret_cast<const char*>(&answerLength), 4);
            frame.append(reinterpret_cast<const char*>(&type), 4);
            ::send(connection_, (frame + answer).data(), frame.size() + answer.size(), MSG_NOSIGNAL);
        }
    }

    std::string path_;
    int listening_ = -1;
    int connection_ = -1;
    std::thread server_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
};

std::string runCommandFrame(const std::string& command)
{
    std::string frame = "i3-ipc";
    const auto length = static_cast<std::uint32_t>(command.size());
    const std::uint32_t type = 0;
    frame.append(reinterpret_cast<const char*>(&length), 4);
    frame.append(reinterpret_cast<const char*>(&type), 4);
    return frame + command;
}

TEST(SwayCommands, ACommandSucceedsOnlyWhenEveryPartDoes)
{
    TemporaryFolder folder;
    SwaySocket sway(folder, {R"([ { "success": true } ])",
                             R"([ { "success": true }, { "success": false, "error": "Only floating containers" } ])",
                             "[]", "not json"});
    setenv("SWAYSOCK", sway.path().c_str(), 1);
    const std::unique_ptr<SwayCommands> commands = SwayCommands::connectFromEnvironment();
    unsetenv("SWAYSOCK");
    ASSERT_TRUE(commands);

    EXPECT_TRUE(commands->run("no_focus [id=4194309]"));
    EXPECT_FALSE(commands->run("sticky enable, move absolute position 0 0"));
    EXPECT_FALSE(commands->run("nop"));
    EXPECT_FALSE(commands->run("nop"));
    // Answers that say a command failed leave the channel open: every command reached sway.
    const std::vector<std::string> received = sway.received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received.front(), runCommandFrame("no_focus [id=4194309]"));
}

// An answer that does not come in time ends the channel: a late one would otherwise be taken
// for the next command's.
TEST(SwayCommands, WithoutAnAnswerTheChannelRunsNoMoreCommands)
{
    TemporaryFolder folder;
    SwaySocket sway(folder, {"", R"([ { "success": true } ])"});
    setenv("SWAYSOCK", sway.path().c_str(), 1);
    const std::unique_ptr<SwayCommands> commands = SwayCommands::connectFromEnvironment();
    unsetenv("SWAYSOCK");
    ASSERT_TRUE(commands);

    EXPECT_FALSE(commands->run("move absolute position 0 0"));
    EXPECT_FALSE(commands->run("no_focus [id=1]"));
    EXPECT_EQ(sway.received().size(), 1u);
}

TEST(SwayCommands, OutsideASwaySessionThereAreNone)
{
    TemporaryFolder folder;
    for (const std::string socket : {std::string(), (folder / "no-such-socket").string()}) {
        setenv("SWAYSOCK", socket.c_str(), 1);
        EXPECT_FALSE(SwayCommands::connectFromEnvironment()) << socket;
    }
    unsetenv("SWAYSOCK");
    EXPECT_FALSE(SwayCommands::connectFromEnvironment());
}

} // namespace
