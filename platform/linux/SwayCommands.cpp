/*
 * Runs sway commands over a Unix stream socket, one request and one answer at a time.
 * connectFromEnvironment opens the socket, run sends a command through exchange and judges the
 * JSON that comes back. Any failed exchange closes the socket for good, since the stream may then
 * hold part of a frame.
 */
#include "linux/SwayCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// sway's IPC frames: the magic, the payload's length and the message's type, then the payload.
constexpr std::array<char, 6> magic = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t runCommand = 0;
// Limits each wait for more bytes, so it starts again after every partial read.
constexpr int answerTimeoutMilliseconds = 500;

// A stream socket may take only part of the data, so this loops until all is sent. MSG_NOSIGNAL
// turns a closed peer into an error instead of a SIGPIPE.
bool writeAll(int socket, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool readAll(int socket, char* data, std::size_t size)
{
    while (size > 0) {
        pollfd readable{socket, POLLIN, 0};
        if (::poll(&readable, 1, answerTimeoutMilliseconds) != 1) {
            return false;
        }
        const ssize_t count = ::recv(socket, data, size, 0);
        if (count <= 0) {
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

std::unique_ptr<SwayCommands> SwayCommands::connectFromEnvironment()
{
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    // sun_path holds 108 bytes on Linux, so a path of 107 still fits with its NUL; the strcpy
    // below relies on this check.
    if (!path || *path == '\0' || std::strlen(path) >= sizeof address.sun_path) {
        return nullptr;
    }
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return nullptr;
    }
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return nullptr;
    }
    return std::unique_ptr<SwayCommands>(new SwayCommands(socket));
}

SwayCommands::~SwayCommands()
{
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

bool SwayCommands::run(const std::string& command)
{
    if (socket_ < 0) {
        return false;
    }
    // An answer that comes late would be taken for the next one's: the channel ends instead.
    const std::optional<QByteArray> answer = exchange(command);
    if (!answer) {
        ::close(socket_);
        // Marks the channel as ended: later runs fail at once and the destructor does not close
        // the descriptor again.
        socket_ = -1;
        return false;
    }
    // One result for each command: [{"success": true}, …].
    const QJsonArray results = QJsonDocument::fromJson(*answer).array();
    // all_of is true for an empty array, which is also what unparsable JSON gives, so emptiness is
    // tested first.
    return !results.isEmpty() && std::ranges::all_of(results, [](const QJsonValue& result) {
        return result.toObject().value("success").toBool();
    });
}

std::optional<QByteArray> SwayCommands::exchange(const std::string& command)
{
    // 14 bytes: magic at 0 to 5, payload length at 6 to 9, type at 10 to 13, both numbers in
    // native byte order. For the command "nop" the length is 3.
    std::array<char, magic.size() + 8> header{};
    std::memcpy(header.data(), magic.data(), magic.size());
    const auto length = static_cast<std::uint32_t>(command.size());
    std::memcpy(header.data() + magic.size(), &length, 4);
    std::memcpy(header.data() + magic.size() + 4, &runCommand, 4);
    if (!writeAll(socket_, header.data(), header.size()) || !writeAll(socket_, command.data(), command.size())) {
        return std::nullopt;
    }
    if (!readAll(socket_, header.data(), header.size())) {
        return std::nullopt;
    }
    std::uint32_t answerLength = 0;
    std::memcpy(&answerLength, header.data() + magic.size(), 4);
    constexpr std::uint32_t answerLimit = 1 << 20;
    // Checked before allocating, so a bad length cannot ask for more than 1 MiB.
    if (answerLength > answerLimit) {
        return std::nullopt;
    }
    QByteArray answer(static_cast<qsizetype>(answerLength), '\0');
    if (!readAll(socket_, answer.data(), answerLength)) {
        return std::nullopt;
    }
    return answer;
}
