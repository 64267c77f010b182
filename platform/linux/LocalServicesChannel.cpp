/*
 * Carries requests, each a list of strings, from one start of the program to the instance already
 * running, over a local socket in a private folder. listen() makes the receiving end under a lock;
 * send() is the other end and blocks until an answer or a deadline. Received and submitted
 * requests share one queue, which is held until install() gives a handler and is then emptied in
 * order. Both directions use frames of a 4-byte big-endian length and a payload: a request's
 * strings each end in a NUL, and an answer is "ok", or "error", a NUL and a message. After close()
 * nothing more is taken.
 */
#include "linux/LocalServicesChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

constexpr auto socketName = "services";
constexpr auto lockName = "services.lock";

// The request {"ab"} has the 3-byte payload "ab" and NUL, so its frame is 7 bytes: 0, 0, 0, 3,
// then the payload.
QByteArray framed(const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
    return frame + payload;
}

// The payload of a complete frame at the start of `buffer`, removed from it; none while incomplete.
std::optional<QByteArray> takeFrame(QByteArray& buffer)
{
    if (buffer.size() < 4) {
        return std::nullopt;
    }
    const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(buffer.constData()));
    // A socket may deliver a frame in pieces. With 6 of 7 bytes here the buffer is left as it is,
    // and the caller tries again once more has arrived.
    if (buffer.size() < 4 + length) {
        return std::nullopt;
    }
    QByteArray payload = buffer.mid(4, length);
    buffer.remove(0, 4 + length);
    return payload;
}

// Makes the folder and keeps it to this user alone; otherwise why it cannot be used.
std::optional<std::string> makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const std::string shown = folder.toStdString();
    struct stat status {};
    // lstat looks at the entry itself; stat would follow a symbolic link and the test for one
    // below could never match.
    if (::lstat(path.constData(), &status) != 0) {
        const QString parent = QFileInfo(folder).absolutePath();
        // Only the last folder is made with mode 0700, its parents with the usual one. If
        // something else takes the name first, mkdir fails and the folder is refused. The second
        // lstat fills in the status that the checks below read.
        if (!QDir().mkpath(parent) || ::mkdir(path.constData(), 0700) != 0 || ::lstat(path.constData(), &status) != 0) {
            return "the folder " + shown + " cannot be made";
        }
    }
    if (S_ISLNK(status.st_mode)) {
        return shown + " is a symbolic link";
    }
    if (!S_ISDIR(status.st_mode)) {
        return shown + " is not a folder";
    }
    if (status.st_uid != ::geteuid()) {
        return shown + " belongs to another user";
    }
    // Made private from the start: one that others could enter may hold what they put there.
    if ((status.st_mode & 0777) != 0700) {
        return shown + " is open to other users (its mode is not 0700)";
    }
    return std::nullopt;
}

std::string cannotOpen(const std::string& what)
{
    return "Orvane cannot open its request channel: " + what + ".";
}

LocalServicesChannel::ListenOutcome failure(const std::string& what)
{
    return {.kind = LocalServicesChannel::ListenOutcome::Kind::failed, .channel = nullptr, .message = cannotOpen(what)};
}

// What keeps `folder` from holding the channel, before any lock is tried.
std::optional<std::string> folderProblem(const QString& folder, const QString& socketPath)
{
    if (std::optional<std::string> unusable = makePrivateFolder(folder)) {
        return unusable;
    }
    // The size is taken after encoding because the limit is in bytes: one accented letter may take
    // two.
    if (QFile::encodeName(socketPath).size() > LocalServicesChannel::maximumSocketPathBytes) {
        return "its socket's path " + socketPath.toStdString() + " is longer than "
               + std::to_string(LocalServicesChannel::maximumSocketPathBytes) + " bytes";
    }
    return std::nullopt;
}

QByteArray answerFrame(const std::optional<std::string>& error)
{
    return framed(error ? QByteArray("error") + '\0' + QByteArray::fromStdString(*error) : QByteArray("ok"));
}

} // namespace

// The socket is null for a request from submit(), and becomes null when a sender's connection is
// deleted while its request waits. Such a request still reaches the handler, but its answer goes
// nowhere.
struct LocalServicesChannel::Pending {
    QPointer<QLocalSocket> socket;
    std::vector<std::string> arguments;
};

QString LocalServicesChannel::defaultFolder()
{
    // Without the session's runtime folder, one in the user's own cache folder: Qt's fallback in
    // the temporary folder can have been made first by another user.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is treated like a missing one, since its meaning would change
    // with the working directory.
    const QString base =
        runtime.startsWith('/') ? runtime : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base + "/org.orvane.Orvane";
}

LocalServicesChannel::ListenOutcome LocalServicesChannel::listen(const QString& folder)
{
    const QString path = folder + "/" + socketName;
    if (const std::optional<std::string> problem = folderProblem(folder, path)) {
        return failure(*problem);
    }
    const QString lockPath = folder + "/" + lockName;
    // Held until this function returns, so that probing, removing the old socket and listening are
    // one step. Without it two starts could both find nobody listening, and the later one would
    // remove the socket the earlier had just made.
    QLockFile lock(lockPath);
    if (!lock.tryLock(requestTimeoutMilliseconds)) {
        const char* reason = lock.error() == QLockFile::LockFailedError   ? "another start holds it"
                             : lock.error() == QLockFile::PermissionError ? "permission denied"
                                                                          : "unknown error";
        return failure("the lock file " + lockPath.toStdString() + " cannot be taken (" + reason + ")");
    }
    {
        // A successful connection is proof enough of a running instance; no request is sent, and
        // the probe closes at the end of its block.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            return {.kind = ListenOutcome::Kind::anotherInstanceListens};
        }
    }
    // A socket file left by an instance that ended abruptly would make listen() fail. Removing it
    // is right only here, after the probe found nobody and while the lock is held.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    // Has to be set before listen(), which applies it to the socket it makes.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        return failure("it cannot listen on " + path.toStdString() + " (" + server->errorString().toStdString() + ")");
    }
    return {.kind = ListenOutcome::Kind::listening,
            .channel = std::unique_ptr<LocalServicesChannel>(new LocalServicesChannel(std::move(server)))};
}

// Runs the same folder checks as listen() but takes no lock and opens no socket. It still makes
// the folder if there is none.
std::optional<std::string> LocalServicesChannel::unusableFolder(const QString& folder)
{
    if (const std::optional<std::string> problem = folderProblem(folder, folder + "/" + socketName)) {
        return cannotOpen(*problem);
    }
    return std::nullopt;
}

// The server is never told to listen, so requests come only through submit().
std::unique_ptr<LocalServicesChannel> LocalServicesChannel::withoutListening()
{
    return std::unique_ptr<LocalServicesChannel>(new LocalServicesChannel(std::make_unique<QLocalServer>()));
}

// The server may already be listening, but newConnection is raised from the event loop, so a
// connection made before this line is not missed.
LocalServicesChannel::LocalServicesChannel(std::unique_ptr<QLocalServer> server) : server_(std::move(server))
{
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
}

// Unlike close(), this writes no answer to waiting senders; their sockets are the server's
// children and are destroyed with it.
LocalServicesChannel::~LocalServicesChannel()
{
    server_->close();
}

// Requests already waiting are handed to the handler before this returns, so whatever it uses must
// be ready by then.
void LocalServicesChannel::install(Handler handler)
{
    if (closed_) {
        return;
    }
    handler_ = std::move(handler);
    answerWaiting();
}

// Joins the same queue as requests from the socket and so keeps its place among them. There is no
// sender to tell, so an error from the handler is dropped.
void LocalServicesChannel::submit(std::vector<std::string> arguments)
{
    if (closed_) {
        return;
    }
    waiting_.push_back(std::make_shared<Pending>(Pending{.arguments = std::move(arguments)}));
    answerWaiting();
}

void LocalServicesChannel::close()
{
    closed_ = true;
    server_->close();
    handler_ = nullptr;
    // A request still arriving must not join the queue once it has been emptied.
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
        QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    }
    for (const std::shared_ptr<Pending>& request : waiting_) {
        if (request->socket) {
            request->socket->write(answerFrame(std::string(closedMessage)));
            request->socket->disconnectFromServer();
        }
    }
    waiting_.clear();
    // What is left connected with nothing to write has sent no complete request, and is cut off.
    // Sockets just answered are closing with bytes still to go, and are spared so that the answer
    // gets out.
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
        if (socket->state() == QLocalSocket::ConnectedState && socket->bytesToWrite() == 0) {
            socket->abort();
        }
    }
}

void LocalServicesChannel::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // close() finds the open connections by looking through the server's direct children.
        socket->setParent(server_.get());
        // Shared by the successive readyRead calls of one connection, and freed with it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that does not finish its request in time is dropped.
        QTimer::singleShot(requestTimeoutMilliseconds, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Checked on what has arrived, before the frame is complete, so a large announced
            // length cannot make the buffer grow without bound.
            if (buffer->size() > 4 + maximumRequestBytes) {
                socket->abort();
                return;
            }
            const std::optional<QByteArray> payload = takeFrame(*buffer);
            if (!payload) {
                return;
            }
            // One request per connection: bytes after the first frame are not read.
            QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
            std::vector<std::string> arguments;
            // For "a", NUL, "b c", NUL the ends are at 1 and 5, giving "a" and "b c", and start
            // stops at 6, the size. Text without a closing NUL drops the connection; an empty
            // payload is a request with no arguments.
            for (qsizetype start = 0; start < payload->size();) {
                const qsizetype end = payload->indexOf('\0', start);
                if (end < 0) {
                    socket->abort();
                    return;
                }
                arguments.push_back(payload->mid(start, end - start).toStdString());
                start = end + 1;
            }
            waiting_.push_back(std::make_shared<Pending>(Pending{.socket = socket, .arguments = std::move(arguments)}));
            answerWaiting();
        });
    }
}

void LocalServicesChannel::answerWaiting()
{
    // The request leaves the queue before the handler runs, so a handler that calls submit()
    // re-enters this loop without meeting the same request again. The handler is tested anew each
    // round.
    while (handler_ && !waiting_.empty()) {
        const std::shared_ptr<Pending> request = waiting_.front();
        waiting_.pop_front();
        const std::optional<std::string> error = handler_(request->arguments);
        if (request->socket) {
            request->socket->write(answerFrame(error));
            request->socket->disconnectFromServer();
        }
    }
}

LocalServicesChannel::SendOutcome LocalServicesChannel::send(const std::vector<std::string>& arguments,
                                                             const QString& folder)
{
    QByteArray payload;
    for (const std::string& argument : arguments) {
        payload += QByteArray::fromStdString(argument) + '\0';
    }
    // The instance would drop it unread.
    if (payload.size() > maximumRequestBytes) {
        return {.kind = SendOutcome::Kind::refused,
                .message = "The names of the files given take " + std::to_string(payload.size())
                           + " bytes, more than the " + std::to_string(maximumRequestBytes)
                           + " bytes Orvane takes in one request."};
    }
    QLocalSocket socket;
    socket.connectToServer(folder + "/" + socketName);
    if (!socket.waitForConnected(1000)) {
        return {};
    }
    // One allowance for writing and for the answer together: time spent on the first is taken from
    // the second.
    QDeadlineTimer deadline(requestTimeoutMilliseconds);
    socket.write(framed(payload));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        // The wait also fails when the connection breaks, so the deadline tells a slow instance
        // from one that hung up.
        if (deadline.hasExpired()) {
            return {.kind = SendOutcome::Kind::notAnswering};
        }
        return {.kind = SendOutcome::Kind::refused, .message = "The running Orvane did not take the request."};
    }
    QByteArray buffer;
    while (true) {
        // Read before the connection's state is looked at: the instance disconnects right after
        // answering, so a complete answer may be waiting on a socket already closed.
        buffer += socket.readAll();
        if (std::optional<QByteArray> answer = takeFrame(buffer)) {
            if (*answer == "ok") {
                return {.kind = SendOutcome::Kind::accepted};
            }
            // In "error", NUL, "busy" the separator is at 5 and the message starts at 6.
            const qsizetype separator = answer->indexOf('\0');
            return {.kind = SendOutcome::Kind::refused,
                    .message = separator < 0 ? std::string() : answer->mid(separator + 1).toStdString()};
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            return {.kind = SendOutcome::Kind::refused, .message = "The running Orvane did not answer."};
        }
        if (deadline.hasExpired()) {
            return {.kind = SendOutcome::Kind::notAnswering};
        }
        // The result is not needed, as the next round looks at the data, the state and the
        // deadline itself.
        socket.waitForReadyRead(int(deadline.remainingTime()));
    }
}
