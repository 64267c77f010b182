/*
 * Exchanges framed messages with sway over a non-blocking local socket. send() appends a frame to
 * outgoing_ and a callback to pending_; writeWhatFits() and readAnswers() move bytes as the
 * notifiers, or settle(), find the socket ready. Answers are matched to callbacks by order alone,
 * so a malformed frame, a missed deadline or a socket error leads to end(), which closes the
 * channel and fails what is still waiting.
 */
#include "linux/desktop/SwayCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// sway's IPC frames: the magic, the payload's length and the message's type, then the payload.
constexpr std::array<char, 6> magic = {'i', '3', '-', 'i', 'p', 'c'};
// 6 bytes of magic, 4 of length and 4 of type make 14.
constexpr qsizetype headerSize = magic.size() + 8;
constexpr std::uint32_t runCommand = 0;
constexpr std::uint32_t getTreeMessage = 4;
// A frame that announces more than 1048576 bytes ends the channel, which bounds what incoming_ may
// gather for one answer.
constexpr std::uint32_t answerLimit = 1 << 20;
constexpr std::chrono::milliseconds frame{16};

// An answer that is not a JSON array parses to an empty one and counts as failure, as does a
// result without "success".
bool succeeded(const QByteArray& answer)
{
    // One result for each command: [{"success": true}, …].
    const QJsonArray results = QJsonDocument::fromJson(answer).array();
    return !results.isEmpty() && std::ranges::all_of(results, [](const QJsonValue& result) {
        return result.toObject().value("success").toBool();
    });
}

} // namespace

std::unique_ptr<SwayCommands> SwayCommands::connectFromEnvironment()
{
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    // The length must stay below the size of sun_path, leaving room for the terminating zero that
    // strcpy writes.
    if (!path || *path == '\0' || std::strlen(path) >= sizeof address.sun_path) {
        return nullptr;
    }
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        return nullptr;
    }
    // A local socket connects at once or not at all: a listener whose queue is full refuses.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return nullptr;
    }
    return std::unique_ptr<SwayCommands>(new SwayCommands(socket));
}

SwayCommands::SwayCommands(int socket)
    : socket_(socket), readable_(std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read)),
      writable_(std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write)),
      deadline_(std::make_unique<QTimer>())
{
    deadline_->setSingleShot(true);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, [this] { readAnswers(); });
    QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { writeWhatFits(); });
    // A coarse timer may fire slightly early, so the clock decides: before the deadline the timer
    // is only armed again.
    QObject::connect(deadline_.get(), &QTimer::timeout, [this] {
        if (!pending_.empty() && std::chrono::steady_clock::now() >= pending_.front().deadline) {
            end();
        } else {
            armDeadline();
        }
    });
    updateNotifiers();
}

SwayCommands::~SwayCommands()
{
    // The notifiers watch the descriptor, so they go before it is closed. Callbacks still waiting
    // are dropped without being called.
    readable_.reset();
    writable_.reset();
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void SwayCommands::run(const std::string& command, Completion done)
{
    send(runCommand, QByteArray::fromStdString(command), [done = std::move(done)](std::optional<QByteArray> answer) {
        if (done) {
            done(answer && succeeded(*answer));
        }
    });
}

void SwayCommands::getTree(TreeAnswer done)
{
    send(getTreeMessage, {}, [done = std::move(done)](std::optional<QByteArray> answer) {
        const QJsonDocument tree = answer ? QJsonDocument::fromJson(*answer) : QJsonDocument();
        // Invalid JSON, or a top level that is not an object, gives none, just like an ended
        // channel. Unlike in run(), the callback must be set.
        done(tree.isObject() ? std::optional(tree.object()) : std::nullopt);
    });
}

namespace {

// A container's id as sway gives it, a non-negative integer; none for anything else.
std::optional<qint64> containerId(const QJsonValue& value)
{
    const qint64 id = value.toInteger(-1);
    return id >= 0 ? std::optional(id) : std::nullopt;
}

} // namespace

std::optional<qint64> SwayCommands::lastFocusedBefore(const QJsonObject& tree, std::uint32_t skipped)
{
    // Every container lists its children's ids, the most recently focused first ("focus"):
    // followed from the root, they lead to the focused window. The skipped window's branch is
    // passed over for the next most recent. Each child is entered once at most, however often
    // the list repeats its id, so the walk never does more than the tree holds.
    const auto walk = [skipped](const auto& self, const QJsonObject& node, int depth) -> std::optional<qint64> {
        // A node without an X window number yields -1, which no 32-bit id equals once widened to
        // 64 bits. The depth limit bounds the recursion.
        if (depth > 64 || node.value("window").toInteger(-1) == qint64(skipped)) {
            return std::nullopt;
        }
        const QJsonArray tiled = node.value("nodes").toArray();
        const QJsonArray floating = node.value("floating_nodes").toArray();
        // A node without children can also be an empty workspace or output; only the two container
        // types count as windows.
        if (tiled.isEmpty() && floating.isEmpty()) {
            const QString type = node.value("type").toString();
            if (type == "con" || type == "floating_con") {
                return containerId(node.value("id"));
            }
            return std::nullopt;
        }
        // A list for each id, so children that share an id are all kept.
        std::unordered_map<qint64, std::vector<QJsonObject>> childrenById;
        for (const QJsonArray& children : {tiled, floating}) {
            for (const QJsonValue& child : children) {
                if (const auto id = containerId(child.toObject().value("id"))) {
                    childrenById[*id].push_back(child.toObject());
                }
            }
        }
        for (const QJsonValue& focused : node.value("focus").toArray()) {
            const auto id = containerId(focused);
            // extract() takes the entry out of the map, so a repeated id finds nothing the second
            // time. With a focus list of [7, 5] and only the skipped window under 7, the walk
            // comes back empty and goes on to 5.
            auto entered = id ? childrenById.extract(*id) : decltype(childrenById)::node_type();
            if (entered.empty()) {
                continue;
            }
            for (const QJsonObject& child : entered.mapped()) {
                if (const auto found = self(self, child, depth + 1)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    };
    return walk(walk, tree, 0);
}

void SwayCommands::send(std::uint32_t type, const QByteArray& payload, Answer done)
{
    if (socket_ < 0) {
        // Answered from the event loop, so the caller's own code finishes before its callback
        // runs.
        QTimer::singleShot(0, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    std::array<char, headerSize> header{};
    std::memcpy(header.data(), magic.data(), magic.size());
    const auto length = static_cast<std::uint32_t>(payload.size());
    // Length and type go out in the machine's own byte order, as the protocol expects. A 12-byte
    // command makes a frame of 26 bytes.
    std::memcpy(header.data() + magic.size(), &length, 4);
    std::memcpy(header.data() + magic.size() + 4, &type, 4);
    outgoing_.append(header.data(), headerSize);
    outgoing_.append(payload);
    // Queued before writing: if the write fails, end() finds this callback in pending_ and answers
    // it too.
    pending_.push_back({std::move(done), std::chrono::steady_clock::now() + answerDeadline});
    writeWhatFits();
    armDeadline();
}

bool SwayCommands::settle(std::chrono::milliseconds limit)
{
    // A limit of 100 ms is cut to 16 ms, a limit of 5 ms stays.
    const auto end = std::chrono::steady_clock::now() + std::min(limit, frame);
    while (socket_ >= 0 && !pending_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // POLLOUT is asked for only while bytes wait; otherwise a writable socket would make poll
        // return at once, over and over.
        pollfd descriptor{socket_, static_cast<short>(POLLIN | (outgoing_.isEmpty() ? 0 : POLLOUT)), 0};
        if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) {
            // A timeout or an interrupted poll goes back to the clock, which ends the loop when
            // less than a whole millisecond is left.
            continue;
        }
        if (descriptor.revents & POLLOUT) {
            writeWhatFits();
        }
        // A hang-up or an error is left to readAnswers(), whose recv reads what remains and then
        // ends the channel.
        if (descriptor.revents & (POLLIN | POLLHUP | POLLERR)) {
            readAnswers();
        }
    }
    return socket_ >= 0 && pending_.empty();
}

void SwayCommands::writeWhatFits()
{
    while (socket_ >= 0 && !outgoing_.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error instead of a SIGPIPE that
        // would kill the process.
        const ssize_t written = ::send(socket_, outgoing_.constData(), static_cast<std::size_t>(outgoing_.size()),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            break;
        }
        if (written <= 0) {
            end();
            return;
        }
        outgoing_.remove(0, written);
    }
    updateNotifiers();
}

void SwayCommands::readAnswers()
{
    std::array<char, 4096> piece{};
    while (socket_ >= 0) {
        const ssize_t count = ::recv(socket_, piece.data(), piece.size(), MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            break;
        }
        if (count <= 0) {
            end();
            return;
        }
        incoming_.append(piece.data(), count);
        // One read may hold several answers or part of one. A length of 20 needs 34 bytes; with
        // fewer, the piece stays in incoming_ for the next read.
        while (incoming_.size() >= headerSize) {
            std::uint32_t length = 0;
            std::memcpy(&length, incoming_.constData() + magic.size(), 4);
            const bool framed = std::equal(magic.begin(), magic.end(), incoming_.constBegin());
            if (!framed || length > answerLimit || pending_.empty()) {
                end();
                return;
            }
            if (incoming_.size() < headerSize + static_cast<qsizetype>(length)) {
                break;
            }
            const QByteArray answer = incoming_.mid(headerSize, length);
            incoming_.remove(0, headerSize + length);
            // The entry leaves the queue and the timer moves to the next one before the callback
            // runs, as the callback may send further commands or see the channel end.
            Answer done = std::move(pending_.front().done);
            pending_.pop_front();
            armDeadline();
            done(answer);
        }
    }
}

void SwayCommands::end()
{
    if (socket_ < 0) {
        return;
    }
    // Possibly inside one of their own signals: they go once it is over.
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    // release() leaves both pointers null, which updateNotifiers() tests for.
    readable_.release()->deleteLater();
    writable_.release()->deleteLater();
    deadline_->stop();
    ::close(socket_);
    socket_ = -1;
    outgoing_.clear();
    incoming_.clear();
    // The queue is emptied and the socket marked closed before any callback runs, so each is
    // failed once, and a command sent from inside one is refused instead of joining this list.
    const std::deque<Pending> failed = std::exchange(pending_, {});
    for (const Pending& each : failed) {
        each.done(std::nullopt);
    }
}

void SwayCommands::armDeadline()
{
    if (socket_ < 0 || pending_.empty()) {
        deadline_->stop();
        return;
    }
    // Each deadline is the sending time plus the same 500 ms, so the front entry is the earliest
    // and one timer is enough. Rounding up, 0.4 ms to 1 ms, avoids waking too soon; a deadline
    // already past becomes 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(pending_.front().deadline - std::chrono::steady_clock::now());
    deadline_->start(std::max(left, std::chrono::milliseconds(0)));
}

void SwayCommands::updateNotifiers()
{
    if (writable_) {
        // Enabled only while bytes wait, as a socket with room would otherwise wake the event loop
        // continually.
        writable_->setEnabled(!outgoing_.isEmpty());
    }
}
