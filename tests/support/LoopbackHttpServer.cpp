/*
 * Accepts connections, collects one request from each and plays a scripted response back step by
 * step. Control runs from accept() to readFrom(), which gathers bytes until the request is
 * complete, then to respond() and playSteps(), and ends in closed(). Everything runs in Qt signal
 * and timer callbacks on one thread, so no locks are used, but a callback must not block.
 * Connection records stay until the server is destroyed, which keeps the references held by
 * callbacks valid and lets the close counts cover past connections. Waiting tests are woken
 * through notifyWaiters() whenever that state changes.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <variant>

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view headEnd = "\r\n\r\n";

// Header names compare without regard to case. The parameters are unsigned char because
// std::tolower is undefined for negative values other than EOF.
bool sameName(std::string_view left, std::string_view right)
{
    return std::ranges::equal(left, right,
                              [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// Returns a view into `text`, so the caller's string must outlive it. For " 12 " the first kept
// index is 1 and the last is 2, which gives length 2 - 1 + 1 = 2 and the result "12". Text of
// blanks alone gives an empty view.
std::string_view trimmedBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct RequestHead {
    std::string method;
    std::string target;
    std::vector<LoopbackRecordedRequest::Header> headers;
};

// Takes the head without its closing blank line. In "GET /a HTTP/1.1" the spaces are at 3 and 6,
// so the method is the first 3 characters and the target is the 2 from index 4. Header order,
// repeats and the spelling of names are kept as sent.
std::optional<RequestHead> parseHead(std::string_view head)
{
    const auto requestLineEnd = head.find(lineEnd);
    const std::string_view requestLine = head.substr(0, requestLineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace == std::string_view::npos ? firstSpace : firstSpace + 1);
    // Rejects an empty method, a missing second space, an empty target and a version other than
    // HTTP/1.x. A line with no space at all ends up here too, because the second search then
    // starts at npos and finds nothing.
    if (firstSpace == 0 || secondSpace == std::string_view::npos || secondSpace == firstSpace + 1
        || !requestLine.substr(secondSpace + 1).starts_with("HTTP/1.")) {
        return std::nullopt;
    }
    RequestHead parsed{
        .method = std::string(requestLine.substr(0, firstSpace)),
        .target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1)),
    };
    std::string_view rest =
        requestLineEnd == std::string_view::npos ? std::string_view{} : head.substr(requestLineEnd + lineEnd.size());
    while (!rest.empty()) {
        const auto end = rest.find(lineEnd);
        const std::string_view line = rest.substr(0, end);
        // The last header has no line end left, as the caller cut it off with the blank line, so
        // npos means this was the final line.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + lineEnd.size());
        const auto colon = line.find(':');
        // One header without a colon or without a name makes the whole request malformed.
        if (colon == 0 || colon == std::string_view::npos) {
            return std::nullopt;
        }
        parsed.headers.emplace_back(std::string(line.substr(0, colon)),
                                    std::string(trimmedBlanks(line.substr(colon + 1))));
    }
    return parsed;
}

// An absent header means a body of 0 bytes, while an empty optional means a malformed value. The
// first Content-Length decides if there are several.
std::optional<std::size_t> contentLength(const RequestHead& head)
{
    for (const auto& [name, value] : head.headers) {
        if (sameName(name, "Content-Length")) {
            std::size_t length = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            // Parsing must use up the whole value: "12x" stops at the x and is refused, as are a
            // sign, an empty value and a number too large for size_t.
            if (error != std::errc{} || end != value.data() + value.size() || value.empty()) {
                return std::nullopt;
            }
            return length;
        }
    }
    return 0;
}

bool hasHeader(const std::vector<LoopbackResponse::Header>& headers, std::string_view name)
{
    return std::ranges::any_of(headers, [name](const auto& header) { return sameName(header.first, name); });
}

std::string responseHead(const LoopbackResponse& response)
{
    auto headers = response.headers;
    // Headers set by the script win over the computed ones, so a test can send a wrong length on
    // purpose.
    const auto addUnlessPresent = [&headers](std::string name, std::string value) {
        if (!hasHeader(headers, name)) {
            headers.emplace_back(std::move(name), std::move(value));
        }
    };
    switch (response.framing) {
    case LoopbackResponse::Framing::contentLength: {
        std::size_t length = 0;
        // Counts the bytes of all sends, even those after a drop. With sends of 3 and 5 bytes
        // around a drop the head promises 8, and the client sees the body break off after 3.
        for (const auto& step : response.body) {
            if (const auto* send = std::get_if<LoopbackResponse::Step::Send>(&step.value)) {
                length += send->bytes.size();
            }
        }
        addUnlessPresent("Content-Length", std::to_string(length));
        break;
    }
    case LoopbackResponse::Framing::chunked: addUnlessPresent("Transfer-Encoding", "chunked"); break;
    case LoopbackResponse::Framing::closeDelimited: break;
    }
    addUnlessPresent("Connection", "close");

    const std::string reason =
        response.reason.empty() ? LoopbackResponse::standardReason(response.status) : response.reason;
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason + "\r\n";
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

// The size is written in hexadecimal, so 26 bytes start with "1a". Two digits per byte of size_t
// are enough for the largest size, and to_chars adds no terminator, hence the end pointer.
std::string chunk(std::string_view bytes)
{
    char size[2 * sizeof(std::size_t)];
    const auto end = std::to_chars(size, size + sizeof size, bytes.size(), 16).ptr;
    return std::string(size, end) + "\r\n" + std::string(bytes) + "\r\n";
}

LoopbackResponse plainAnswer(int status, std::string text)
{
    auto response = LoopbackResponse{.status = status, .headers = {{"Content-Type", "text/plain"}}};
    response.send(std::move(text));
    return response;
}

} // namespace

// Callbacks hold references to this record, so it lives behind a unique_ptr and does not move when
// connections_ grows.
struct LoopbackHttpServer::Connection {
    // Use only while `open` is true; closed() hands the socket to deleteLater().
    QTcpSocket* socket = nullptr;
    std::string received;
    // Stays empty when the request was malformed or incomplete, so such a connection matches no
    // index in clientClosedConnection().
    std::optional<std::size_t> requestIndex;
    // Once set, the request has been answered and further input is discarded. It also keeps the
    // script alive across pauses.
    std::optional<LoopbackResponse> response;
    std::size_t nextStep = 0;
    bool open = true;
    // Has to be set before the server closes the socket, because closed() derives closedByClient
    // from it.
    bool serverEnded = false;
    bool closedByClient = false;
};

// Owned by the waiting coroutine, while waiters_ holds weak pointers. A wait that has ended leaves
// an expired entry, which the next notifyWaiters() removes.
struct LoopbackHttpServer::Waiter {
    std::function<bool()> condition;
    QTimer timer;
    bool satisfied = false;
};

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<QTcpServer>())
{
    listen(0);
}

// tls_ is set before listen(), which picks the signal to connect by it.
LoopbackHttpServer::LoopbackHttpServer(const QSslConfiguration& tls, quint16 port) : tls_(true)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    server_ = std::move(server);
    listen(port);
}

void LoopbackHttpServer::listen(quint16 port)
{
    if (!server_->listen(QHostAddress::LocalHost, port)) {
        throw std::runtime_error("LoopbackHttpServer cannot listen: " + server_->errorString().toStdString());
    }
    if (tls_) {
        // A TLS connection becomes pending once its handshake is done, after its newConnection.
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] { accept(); });
    } else {
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { accept(); });
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    server_->close();
    for (const auto& connection : connections_) {
        if (connection->open) {
            // Without this, abort() would run closed(), count the connection as closed by the
            // client and check the waiters' conditions in the middle of destruction.
            QObject::disconnect(connection->socket, nullptr, server_.get(), nullptr);
            connection->socket->abort();
        }
    }
    // The sockets are the server's children, and with them go their pending pauses.
    server_.reset();
    // Wakes the remaining waits with `satisfied` still false. They resume later from the event
    // loop and touch only their own Waiter, not the destroyed server.
    for (const auto& weakWaiter : waiters_) {
        if (const auto waiter = weakWaiter.lock()) {
            waiter->timer.start(0);
        }
    }
}

quint16 LoopbackHttpServer::port() const
{
    return server_->serverPort();
}

std::string LoopbackHttpServer::baseUrl() const
{
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port());
}

QUrl LoopbackHttpServer::url(std::string_view pathAndQuery) const
{
    return QUrl(QString::fromStdString(baseUrl() + std::string(pathAndQuery)));
}

void LoopbackHttpServer::enqueue(LoopbackResponse response)
{
    queued_.push_back(std::move(response));
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    handler_ = std::move(handler);
}

const std::vector<LoopbackRecordedRequest>& LoopbackHttpServer::requests() const
{
    return requests_;
}

int LoopbackHttpServer::openConnectionCount() const
{
    return static_cast<int>(
        std::ranges::count_if(connections_, [](const auto& connection) { return connection->open; }));
}

std::size_t LoopbackHttpServer::clientClosedConnectionCount() const
{
    return static_cast<std::size_t>(
        std::ranges::count_if(connections_, [](const auto& connection) { return connection->closedByClient; }));
}

bool LoopbackHttpServer::clientClosedConnection(std::size_t requestIndex) const
{
    return std::ranges::any_of(connections_, [requestIndex](const auto& connection) {
        // An empty requestIndex compares unequal to every number.
        return connection->requestIndex == requestIndex && connection->closedByClient;
    });
}

QCoro::Task<bool> LoopbackHttpServer::waitUntil(std::function<bool()> condition, std::chrono::milliseconds timeout)
{
    // A condition that already holds returns without waiting for the event loop.
    if (condition()) {
        co_return true;
    }
    const auto waiter = std::make_shared<Waiter>();
    waiter->condition = std::move(condition);
    waiter->timer.setSingleShot(true);
    waiter->timer.start(timeout);
    waiters_.push_back(waiter);
    // Whoever ends the wait restarts the timer at zero, so the wait always resumes from
    // the event loop.
    co_await waiter->timer;
    co_return waiter->satisfied;
}

QCoro::Task<bool> LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout)
{
    return waitUntil([this, count] { return requests_.size() >= count; }, timeout);
}

QCoro::Task<bool> LoopbackHttpServer::waitForClientClose(std::size_t count, std::chrono::milliseconds timeout)
{
    return waitUntil([this, count] { return clientClosedConnectionCount() >= count; }, timeout);
}

void LoopbackHttpServer::accept()
{
    // Takes all pending connections, since one signal may stand for several.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto& connection = *connections_.emplace_back(std::make_unique<Connection>(Connection{.socket = socket}));
        QObject::connect(socket, &QTcpSocket::readyRead, server_.get(), [this, &connection] { readFrom(connection); });
        QObject::connect(socket, &QTcpSocket::disconnected, server_.get(), [this, &connection] { closed(connection); });
        // Data may have arrived before readyRead was connected, and no further signal need come
        // for it.
        readFrom(connection);
    }
    notifyWaiters();
}

// Runs again for each batch of data and parses the collected bytes from the start until the
// request is complete. Requests refused with 400 or 501 are neither recorded nor matched with a
// queued response.
void LoopbackHttpServer::readFrom(Connection& connection)
{
    const QByteArray data = connection.socket->readAll();
    if (connection.response) {
        return;
    }
    connection.received.append(data.constData(), static_cast<std::size_t>(data.size()));
    const auto headSize = connection.received.find(headEnd);
    if (headSize == std::string::npos) {
        return;
    }
    const auto head = parseHead(std::string_view(connection.received).substr(0, headSize));
    if (!head) {
        respond(connection, plainAnswer(400, "malformed request"));
        return;
    }
    if (hasHeader(head->headers, "Transfer-Encoding")) {
        respond(connection, plainAnswer(501, "chunked request bodies are not supported"));
        return;
    }
    const auto length = contentLength(*head);
    if (!length) {
        respond(connection, plainAnswer(400, "malformed Content-Length"));
        return;
    }
    const std::size_t bodyStart = headSize + headEnd.size();
    // With a head of 40 bytes the body starts at 44, so a length of 5 needs 49 bytes in all. Until
    // then the method returns and waits for more.
    if (connection.received.size() < bodyStart + *length) {
        return;
    }

    // Taken before the request is appended, so it is the new entry's index.
    connection.requestIndex = requests_.size();
    // The reference points into requests_ and holds only until another request is appended, so a
    // handler must copy what it wants to keep.
    const auto& request = requests_.emplace_back(LoopbackRecordedRequest{
        .method = head->method,
        .target = head->target,
        .headers = head->headers,
        .body = connection.received.substr(bodyStart, *length),
        .raw = connection.received.substr(0, bodyStart + *length),
    });
    connection.received.clear();

    std::optional<LoopbackResponse> response;
    if (!queued_.empty()) {
        response = std::move(queued_.front());
        queued_.pop_front();
    } else if (handler_) {
        response = handler_(request);
    } else {
        ADD_FAILURE() << "LoopbackHttpServer has no response for " << request.method << " " << request.target;
        response = plainAnswer(500, "no response scripted for this request");
    }
    respond(connection, std::move(*response));
    notifyWaiters();
}

void LoopbackHttpServer::respond(Connection& connection, LoopbackResponse response)
{
    // Built before the response is moved from.
    const std::string head = responseHead(response);
    connection.response = std::move(response);
    connection.socket->write(head.data(), static_cast<qint64>(head.size()));
    playSteps(connection);
}

// Plays steps until one has to wait, then returns; a timer or socket signal calls it again and
// nextStep says where to go on.
void LoopbackHttpServer::playSteps(Connection& connection)
{
    const auto& response = *connection.response;
    QTcpSocket& socket = *connection.socket;
    while (connection.open && connection.nextStep < response.body.size()) {
        const auto& step = response.body[connection.nextStep].value;
        if (const auto* send = std::get_if<LoopbackResponse::Step::Send>(&step)) {
            ++connection.nextStep;
            // An empty chunk would end a chunked body.
            if (!send->bytes.empty()) {
                const std::string bytes =
                    response.framing == LoopbackResponse::Framing::chunked ? chunk(send->bytes) : send->bytes;
                socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
                // Hands the bytes to the system now, so they do not sit in Qt's buffer until the
                // next event-loop turn.
                socket.flush();
            }
        } else if (const auto* pause = std::get_if<LoopbackResponse::Step::Pause>(&step)) {
            ++connection.nextStep;
            // The socket is the timer's context, so deleting the socket also cancels the pause.
            QTimer::singleShot(pause->duration, &socket, [this, &connection] { playSteps(connection); });
            return;
        } else if (std::holds_alternative<LoopbackResponse::Step::Stall>(step)) {
            // Leaves the connection open with no further callback planned, until the client closes
            // it or the server is destroyed.
            return;
        } else {
            // Send what came before the drop first: the client should see the bytes, then the break.
            if (socket.bytesToWrite() > 0) {
                // nextStep still points at the drop, so each call checks the buffer again. If just
                // part was written, it connects once more.
                QObject::connect(
                    &socket, &QTcpSocket::bytesWritten, server_.get(), [this, &connection] { playSteps(connection); },
                    Qt::SingleShotConnection);
                return;
            }
            connection.serverEnded = true;
            // A zero linger time makes closing reset the connection instead of ending it.
            const linger resetOnClose{.l_onoff = 1, .l_linger = 0};
            ::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetOnClose,
                         sizeof resetOnClose);
            socket.abort();
            return;
        }
    }
    // Writing can reveal that the client has gone and run closed() inside the loop, so the socket
    // must not be used further.
    if (!connection.open) {
        return;
    }
    if (response.framing == LoopbackResponse::Framing::chunked) {
        // The chunk of size zero marks the end of a chunked body.
        socket.write("0\r\n\r\n");
    }
    connection.serverEnded = true;
    // Bytes still in the buffer are written before the connection closes.
    socket.disconnectFromHost();
}

void LoopbackHttpServer::closed(Connection& connection)
{
    if (!connection.open) {
        return;
    }
    connection.open = false;
    connection.closedByClient = !connection.serverEnded;
    // This runs inside a signal of the socket, so deletion has to wait for the event loop.
    connection.socket->deleteLater();
    notifyWaiters();
}

void LoopbackHttpServer::notifyWaiters()
{
    // Conditions run while the list is being edited, so they must not start another wait on this
    // server. A waiter whose condition holds is marked and removed, and its timer restarts at
    // zero.
    std::erase_if(waiters_, [](const std::weak_ptr<Waiter>& weakWaiter) {
        const auto waiter = weakWaiter.lock();
        if (!waiter) {
            return true;
        }
        if (waiter->condition()) {
            waiter->satisfied = true;
            waiter->timer.start(0);
            return true;
        }
        return false;
    });
}
