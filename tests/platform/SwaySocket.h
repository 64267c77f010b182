/*
 * Listens on a Unix socket in a temporary folder and plays the server for one client on a thread
 * of its own, recording the frames it reads and replying from a fixed script. The constructor
 * listens before it starts the thread, so a client can connect as soon as the object exists. The
 * recorded frames are shared with the test's thread under a mutex. The destructor shuts the
 * sockets down to wake the thread from a blocking call, joins it, and only then closes the
 * descriptors.
 */
#pragma once

#include "TemporaryFolder.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A stand-in for sway's IPC socket, answering each command it reads with the next of
// `answers` (an empty one: no answer, then the connection stays open unanswered); with
// `trickle`, each answer goes out a byte at a time, that long apart.
class SwaySocket {
public:
    SwaySocket(const TemporaryFolder& folder, std::vector<std::string> answers,
               std::chrono::milliseconds trickle = std::chrono::milliseconds(0), std::string magic = "i3-ipc")
        : path_((folder / "sway-ipc.sock").string()), trickle_(trickle), magic_(std::move(magic))
    {
        listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listening_, 1);
        // Started in the constructor's body, when all members are initialised, including the mutex
        // and the list declared after the thread. The lambda owns the answers, so they live as
        // long as the thread needs them.
        server_ = std::thread([this, answers = std::move(answers)] { serve(answers); });
    }
    ~SwaySocket()
    {
        ::shutdown(listening_, SHUT_RDWR);
        if (connection_ >= 0) {
            ::shutdown(connection_, SHUT_RDWR);
        }
        // Joined before the descriptors are closed, so the thread cannot be left using a number
        // that has been given to another file.
        server_.join();
        ::close(listening_);
        if (connection_ >= 0) {
            ::close(connection_);
        }
    }

    // A run_command frame for `command`, as Orvane sends it.
    static std::string commandFrame(const std::string& command)
    {
        // The header is 14 bytes: the 6 of the magic, then length and type as 4 bytes each in the
        // machine's byte order. "[con_id=10] focus" has 17 characters, so its frame is 31 bytes
        // long.
        std::string frame = "i3-ipc";
        const auto length = static_cast<std::uint32_t>(command.size());
        const std::uint32_t type = 0;
        frame.append(reinterpret_cast<const char*>(&length), 4);
        frame.append(reinterpret_cast<const char*>(&type), 4);
        return frame + command;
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
        // When the listening socket is shut down before a client came, this gives -1, the first
        // read on it fails, and the thread ends.
        connection_ = ::accept(listening_, nullptr, nullptr);
        // One frame is read per scripted answer. After the last one the thread ends, but the
        // connection stays open until the destructor.
        for (const std::string& answer : answers) {
            char header[14];
            // MSG_WAITALL gathers a header that arrives in pieces. A shorter count means the
            // client left or the destructor shut the connection down.
            if (::recv(connection_, header, sizeof header, MSG_WAITALL) != sizeof header) {
                return;
            }
            std::uint32_t length = 0;
            // Copied rather than cast, since offset 6 is not aligned for a 32-bit read.
            std::memcpy(&length, header + 6, 4);
            std::string payload(length, '\0');
            // A zero-length read would wait for the next frame: get_tree has no payload.
            if (length > 0) {
                ::recv(connection_, payload.data(), length, MSG_WAITALL);
            }
            {
                const std::lock_guard lock(mutex_);
                // Recorded before the answer goes out, so a test that has seen an answer also
                // finds its request in received().
                received_.push_back(std::string(header, sizeof header) + payload);
            }
            if (answer.empty()) {
                continue;
            }
            // The magic comes from the constructor, so a test can have replies begin with
            // something other than "i3-ipc".
            std::string frame = magic_;
            const auto answerLength = static_cast<std::uint32_t>(answer.size());
            const std::uint32_t type = 0;
            frame.append(reinterpret_cast<const char*>(&answerLength), 4);
            frame.append(reinterpret_cast<const char*>(&type), 4);
            const std::string whole = frame + answer;
            if (trickle_.count() == 0) {
                ::send(connection_, whole.data(), whole.size(), MSG_NOSIGNAL);
                continue;
            }
            // The header is split up as well, so the client has to put together both it and the
            // payload from single bytes. MSG_NOSIGNAL turns a client that has gone into a failed
            // send instead of a SIGPIPE that would end the test process.
            for (const char byte : whole) {
                if (::send(connection_, &byte, 1, MSG_NOSIGNAL) != 1) {
                    return;
                }
                std::this_thread::sleep_for(trickle_);
            }
        }
    }

    std::string path_;
    std::chrono::milliseconds trickle_;
    std::string magic_;
    int listening_ = -1;
    int connection_ = -1;
    std::thread server_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
};
