/*
 * Runs a small HTTP listener on Qt's event loop and reads the accepted sockets directly.
 * LoopbackListener passes a descriptor to Core, Core wraps it in a LoopbackCallbackConnection, and
 * the bytes it receives come back to Core, which picks one Answer. The callbacks between them hold
 * weak references, and a generation number separates the running listener's events from those of
 * an earlier one. stop() clears the listening state, while the record of a delivered callback
 * lasts until the next start().
 */
#include "Services/LoopbackOAuthCallbackServer.h"

#include "ChatGPTAuthKit/ChatGPTCallbackParser.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/HTTPCallbackRequest.h"
#include "Support/UnicodeText.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QString>
#include <QTcpServer>
#include <QSocketNotifier>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 receiveChunkSize = 4096;
// Checked after a read has been appended, so with reads of at most 4096 bytes the buffer can
// briefly hold up to 20480.
constexpr qsizetype maximumRequestSize = 16384;

// Leaves the deletion to the event loop, because a listener can be released from inside its own
// signal, as when acceptError leads to stop().
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename T>
using QtOwned = std::unique_ptr<T, DeleteLater>;

// A notifier may still fire between deleteLater() and its deletion unless it is disabled.
struct DisableAndDeleteLater {
    void operator()(QSocketNotifier* notifier) const
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
};

using OwnedNotifier = std::unique_ptr<QSocketNotifier, DisableAndDeleteLater>;

std::string page(std::string_view content)
{
    std::string text =
        "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" content=\"light dark\">"
        "<title>Orvane</title></head>\n"
        "<body style=\"color-scheme:light dark;font-family:-apple-system,system-ui;background:Canvas;"
        "color:CanvasText;display:flex;height:100vh;margin:0;align-items:center;justify-content:center\">\n";
    text += content;
    text += "\n</body></html>";
    return text;
}

const std::string& successPage()
{
    static const std::string text = page("<div style=\"text-align:center\"><h2>Finishing sign-in\xE2\x80\xA6</h2>"
                                         "<p>You can return to Orvane.</p></div>");
    return text;
}

const std::string& errorPage()
{
    static const std::string text = page("<div style=\"text-align:center\"><h2>Invalid sign-in response</h2>"
                                         "<p>Return to Orvane and try again.</p></div>");
    return text;
}

enum class Answer { ok, badRequest, notFound, conflict, payloadTooLarge };

// Builds the whole response as one byte string. Content-Length counts bytes, not characters: the
// ellipsis in the success page counts as 3. Answers other than ok share the error page and differ
// in the status line.
QByteArray responseBytes(Answer answer)
{
    int status = 0;
    std::string_view reason;
    switch (answer) {
    case Answer::ok:
        status = 200;
        reason = "OK";
        break;
    case Answer::badRequest:
        status = 400;
        reason = "Bad Request";
        break;
    case Answer::notFound:
        status = 404;
        reason = "Not Found";
        break;
    case Answer::conflict:
        status = 409;
        reason = "Conflict";
        break;
    case Answer::payloadTooLarge:
        status = 413;
        reason = "Payload Too Large";
        break;
    }
    const std::string& body = answer == Answer::ok ? successPage() : errorPage();
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    text += "Content-Type: text/html; charset=utf-8\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "Cache-Control: no-store\r\n";
    text += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n";
    text += "Referrer-Policy: no-referrer\r\n";
    text += "Connection: close\r\n\r\n";
    text += body;
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The listener hands over each accepted descriptor as it is, so that a connection can
// still answer after the peer has finished sending (a QTcpSocket closes itself then).
class LoopbackListener : public QTcpServer {
public:
    // Receives ownership of the descriptor, so the handler must close it or give it to something
    // that does.
    std::function<void(int descriptor)> onAccepted;

protected:
    // No QTcpSocket is created, so the usual pending-connection calls have nothing to return.
    // Without a handler the descriptor is closed here, or it would leak.
    void incomingConnection(qintptr descriptor) override
    {
        if (onAccepted) {
            onAccepted(static_cast<int>(descriptor));
        } else {
            ::close(static_cast<int>(descriptor));
        }
    }
};

// One accepted connection. It is owned by the server while its request is read; once
// answered it owns itself until the answer has gone out, so stopping or destroying the
// server never cuts an answer short.
class LoopbackCallbackConnection : public std::enable_shared_from_this<LoopbackCallbackConnection> {
public:
    // What arrived: bytes (at most one receive), or nothing when the peer has finished.
    std::function<void(std::optional<QByteArray> received)> onReceived;
    std::function<void()> onClosed;
    QByteArray buffer;

    // Takes ownership of the descriptor and makes it non-blocking, so that receive() and send() go
    // back to the event loop instead of stalling the main thread.
    explicit LoopbackCallbackConnection(int descriptor) : descriptor_(descriptor)
    {
        ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
    }

    ~LoopbackCallbackConnection()
    {
        // The notifiers go before the descriptor is closed, so none is left watching a number the
        // system may reuse.
        readable_.reset();
        writable_.reset();
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }

    // Cannot be done in the constructor: weak_from_this() is empty until a shared_ptr owns the
    // object.
    void startReceiving()
    {
        readable_.reset(new QSocketNotifier(descriptor_, QSocketNotifier::Read));
        const std::weak_ptr<LoopbackCallbackConnection> weak = weak_from_this();
        QObject::connect(readable_.get(), &QSocketNotifier::activated, readable_.get(), [weak] {
            if (auto connection = weak.lock()) {
                connection->receive();
            }
        });
    }

    bool answered() const { return answered_; }

    // Meant to run once per connection; the server checks answered() before passing input on. The
    // self-reference is set before send(), which may finish at once and release it again through
    // close().
    void answer(Answer answer)
    {
        answered_ = true;
        keepAliveUntilSent_ = shared_from_this();
        readable_.reset();
        output_ = responseBytes(answer);
        send();
    }

    // Closes the connection; an unanswered one goes without an answer.
    void close()
    {
        // Clearing the self-reference and calling onClosed can drop the other owners, so this
        // local one keeps the object until the function ends.
        auto self = shared_from_this();
        readable_.reset();
        writable_.reset();
        if (descriptor_ >= 0) {
            // Unread input would make the close a reset, which can cost the peer the answer.
            char discarded[receiveChunkSize];
            // Bounded at 8 reads of 4096 bytes, 32768 in all, so a peer that keeps sending cannot
            // hold up the event loop.
            for (int reads = 0; reads < 8 && ::recv(descriptor_, discarded, sizeof discarded, 0) > 0; ++reads) {}
            ::close(descriptor_);
            // Keeps the destructor or a second close() from closing the same number again.
            descriptor_ = -1;
        }
        keepAliveUntilSent_.reset();
        if (auto closed = std::move(onClosed)) {
            closed();
        }
    }

private:
    void receive()
    {
        auto self = shared_from_this();
        char chunk[receiveChunkSize];
        const ssize_t count = ::recv(descriptor_, chunk, sizeof chunk, 0);
        // Nothing to read yet, or an interrupted call: the notifier fires again when there is
        // input.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        if (count < 0) {
            close();
            return;
        }
        // At end of input a socket stays readable, so a notifier left in place would fire over and
        // over. The descriptor itself stays open for the answer.
        if (count == 0) {
            readable_.reset();
        }
        if (onReceived) {
            onReceived(count > 0 ? std::optional(QByteArray(chunk, count)) : std::nullopt);
        }
    }

    void send()
    {
        // One call may take only part of the output. If 600 of 1000 bytes are accepted, those 600
        // are removed and the loop offers the remaining 400.
        while (!output_.isEmpty()) {
            const ssize_t count =
                ::send(descriptor_, output_.constData(), static_cast<std::size_t>(output_.size()), MSG_NOSIGNAL);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                // Created at the first wait and kept for later ones; an activation calls send()
                // again, which goes on with what is left in output_.
                if (!writable_) {
                    writable_.reset(new QSocketNotifier(descriptor_, QSocketNotifier::Write));
                    const std::weak_ptr<LoopbackCallbackConnection> weak = weak_from_this();
                    QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(), [weak] {
                        if (auto connection = weak.lock()) {
                            connection->send();
                        }
                    });
                }
                return;
            }
            // The answer cannot be delivered any more, so the rest is dropped and the connection
            // closed.
            if (count < 0) {
                break;
            }
            output_.remove(0, count);
        }
        close();
    }

    int descriptor_;
    OwnedNotifier readable_;
    OwnedNotifier writable_;
    QByteArray output_;
    bool answered_ = false;
    // A reference cycle that lasts from answer() to close(); without close() the object would not
    // be freed.
    std::shared_ptr<LoopbackCallbackConnection> keepAliveUntilSent_;
};

} // namespace

// Shared so that queued calls and socket events can tell through a weak reference whether it still
// exists, and so that a handler which destroys the server does not destroy the core it was called
// from.
class LoopbackOAuthCallbackServer::Core : public std::enable_shared_from_this<Core> {
public:
    Core(std::vector<std::uint16_t> ports, ReadyHandler onReady, CallbackHandler onCallback, FailureHandler onFailure)
        : ports_(std::move(ports)), onReady_(std::move(onReady)), onCallback_(std::move(onCallback)),
          onFailure_(std::move(onFailure))
    {
    }

    ~Core()
    {
        stop();
        // Requests not yet answered die with the server; answered ones finish on their own.
        for (const auto& connection : std::exchange(connections_, {})) {
            // The exchange has already emptied the set, so nothing alters it during this loop. A
            // connection still sending will later close without calling back.
            connection->onClosed = nullptr;
        }
    }

    void start()
    {
        // A non-null ipv4_ is the mark of a running listener; stop() relies on it as well.
        if (ipv4_) {
            return;
        }
        if (ports_.empty()) {
            throw LoopbackOAuthCallbackServerError::couldNotStart("no callback ports were configured");
        }
        // Reset here and not in startListener(), so moving on to another port keeps the record.
        didDeliver_ = false;
        startListener(0);
    }

    void stop()
    {
        if (!ipv4_) {
            return;
        }
        activePort_.reset();
        // Makes the queued ready call and accept errors of the old listeners fail their generation
        // check.
        ++listenerGeneration_;
        for (auto* server : {&ipv4_, &ipv6_}) {
            if (*server) {
                QObject::disconnect(server->get(), nullptr, nullptr, nullptr);
                (*server)->onAccepted = nullptr;
                (*server)->close();
                server->reset();
            }
        }
    }

private:
    using Connection = LoopbackCallbackConnection;

    // Tries the ports from startIndex on and stops at the first that opens. With ports 1455 and
    // 1457 and 1455 busy, the first attempt throws, 1457 is opened and activePortIndex_ becomes 1.
    // If both fail, the error thrown is that of 1457.
    void startListener(std::size_t startIndex)
    {
        // Without this check the loop would not run and lastFailure would be empty at the throw
        // below.
        if (startIndex == ports_.size()) {
            throw LoopbackOAuthCallbackServerError::couldNotStart("all callback ports are unavailable");
        }
        std::optional<LoopbackOAuthCallbackServerError> lastFailure;
        for (std::size_t index = startIndex; index < ports_.size(); ++index) {
            try {
                startListener(index, ports_[index]);
                return;
            } catch (const LoopbackOAuthCallbackServerError& error) {
                lastFailure = error;
            }
        }
        throw *lastFailure;
    }

    // Opens one port or changes nothing: the members are assigned after both addresses are
    // settled, so a failed attempt leaves no half-started listener.
    void startListener(std::size_t index, std::uint16_t port)
    {
        // Listening on port 0 would let the system choose a port that is not among the configured
        // ones.
        if (port == 0) {
            throw LoopbackOAuthCallbackServerError::couldNotStart("invalid port 0");
        }
        QtOwned<LoopbackListener> ipv4(new LoopbackListener);
        if (!ipv4->listen(QHostAddress::LocalHost, port)) {
            throw LoopbackOAuthCallbackServerError::couldNotStart(ipv4->errorString().toStdString());
        }
        // A port taken on ::1 is busy too: a browser that resolves "localhost" there would
        // hand the code to another program. Only a machine without IPv6 loopback at all
        // listens on 127.0.0.1 alone.
        QtOwned<LoopbackListener> ipv6(new LoopbackListener);
        if (!ipv6->listen(QHostAddress::LocalHostIPv6, port)) {
            const auto error = ipv6->serverError();
            if (error != QAbstractSocket::UnsupportedSocketOperationError
                && error != QAbstractSocket::SocketAddressNotAvailableError) {
                const std::string reason = ipv6->errorString().toStdString();
                // Closed explicitly because the deletion is deferred; otherwise the port would
                // stay taken until the event loop runs.
                ipv4->close();
                throw LoopbackOAuthCallbackServerError::couldNotStart(reason);
            }
            ipv6.reset();
        }

        activePortIndex_ = index;
        activePort_ = port;
        didBecomeReady_ = false;
        const std::uint64_t generation = ++listenerGeneration_;
        const std::weak_ptr<Core> weak = weak_from_this();
        for (LoopbackListener* listener : {ipv4.get(), ipv6.get()}) {
            if (!listener) {
                continue;
            }
            listener->onAccepted = [weak](int descriptor) {
                if (auto core = weak.lock()) {
                    core->accept(descriptor);
                } else {
                    ::close(descriptor);
                }
            };
            QObject::connect(listener, &QTcpServer::acceptError, listener, [weak, listener, generation] {
                if (auto core = weak.lock(); core && core->listenerGeneration_ == generation) {
                    // The text is copied out first, because stop() closes and releases the
                    // listener it comes from.
                    core->handleListenerFailure(listener->errorString().toStdString());
                }
            });
        }
        ipv4_ = std::move(ipv4);
        ipv6_ = std::move(ipv6);
        // Queued so that start() returns before onReady_ runs. A stop() in between changes the
        // generation, and the call then does nothing.
        QMetaObject::invokeMethod(
            ipv4_.get(),
            [weak, generation] {
                if (auto core = weak.lock(); core && core->listenerGeneration_ == generation) {
                    core->becomeReady();
                }
            },
            Qt::QueuedConnection);
    }

    void becomeReady()
    {
        if (didBecomeReady_ || !activePort_) {
            return;
        }
        didBecomeReady_ = true;
        onReady_(*activePort_);
    }

    // Until readiness has been reported, a failure moves on to the next port without troubling the
    // owner. Afterwards the owner has been given a port, so the failure is reported instead.
    void handleListenerFailure(const std::string& reason)
    {
        const std::size_t nextIndex = activePortIndex_ + 1;
        const bool wasReady = didBecomeReady_;
        stop();
        if (!wasReady && nextIndex < ports_.size()) {
            try {
                startListener(nextIndex);
            } catch (const LoopbackOAuthCallbackServerError& error) {
                onFailure_(error);
            }
            return;
        }
        onFailure_(LoopbackOAuthCallbackServerError::listenerFailed(reason));
    }

    void accept(int descriptor)
    {
        auto connection = std::make_shared<Connection>(descriptor);
        // The set keeps a connection alive while its request is read; onClosed takes it out again.
        connections_.insert(connection);
        const std::weak_ptr<Core> weakCore = weak_from_this();
        const std::weak_ptr<Connection> weakConnection = connection;
        // A strong pointer to the connection inside its own handler would be a cycle. The lock()
        // below still finds the connection because close() holds a reference during the call.
        connection->onClosed = [weakCore, weakConnection] {
            if (auto core = weakCore.lock()) {
                core->connections_.erase(weakConnection.lock());
            }
        };
        connection->onReceived = [weakCore, weakConnection](std::optional<QByteArray> received) {
            auto connection = weakConnection.lock();
            auto core = weakCore.lock();
            if (connection && core && !connection->answered()) {
                core->receive(*connection, std::move(received));
            }
        };
        // Comes last, so that both handlers are in place before input can arrive.
        connection->startReceiving();
    }

    void receive(Connection& connection, std::optional<QByteArray> received)
    {
        // process() may end in a callback that destroys the server; this reference keeps the core
        // until the call returns.
        auto self = shared_from_this();
        if (!received) {
            connection.answer(Answer::badRequest);
            return;
        }
        connection.buffer.append(*received);
        // The size is checked first, so 16385 bytes are refused even when the headers are
        // complete, while exactly 16384 pass.
        if (connection.buffer.size() > maximumRequestSize) {
            connection.answer(Answer::payloadTooLarge);
        } else if (connection.buffer.contains("\r\n\r\n") || connection.buffer.contains("\n\n")) {
            // The blank line ends the headers; a request body is not waited for.
            process(connection);
        }
    }

    void process(Connection& connection)
    {
        const std::string_view text(connection.buffer.constData(), static_cast<std::size_t>(connection.buffer.size()));
        // A connection accepted before stop() can arrive here with no active port and is then
        // answered as not found.
        if (!activePort_ || !isValidUtf8(text)) {
            connection.answer(Answer::notFound);
            return;
        }
        const auto target = HTTPCallbackRequest::requestTarget(text);
        if (!target) {
            connection.answer(Answer::notFound);
            return;
        }
        // The port is the active one and the host is fixed, whatever host the request names.
        const std::string url = "http://localhost:" + std::to_string(*activePort_) + *target;
        const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
        if (!parsed.isValid() || !ChatGPTCallbackParser::matches(parsed, ports_)) {
            connection.answer(Answer::notFound);
            return;
        }
        // A repeated redirect is answered with 409 and does not reach the owner again.
        if (didDeliver_) {
            connection.answer(Answer::conflict);
            return;
        }
        // The flag and the answer come before onCallback_, which may stop or destroy the server;
        // by then the connection looks after its own answer.
        didDeliver_ = true;
        connection.answer(Answer::ok);
        onCallback_(url);
    }

    std::vector<std::uint16_t> ports_;
    ReadyHandler onReady_;
    CallbackHandler onCallback_;
    FailureHandler onFailure_;
    QtOwned<LoopbackListener> ipv4_;
    QtOwned<LoopbackListener> ipv6_;
    std::optional<std::uint16_t> activePort_;
    std::size_t activePortIndex_ = 0;
    bool didBecomeReady_ = false;
    bool didDeliver_ = false;
    // Tells the current listener's events from those of one already stopped.
    std::uint64_t listenerGeneration_ = 0;
    std::set<std::shared_ptr<Connection>> connections_;
};

std::vector<std::uint16_t> LoopbackOAuthCallbackServer::defaultPorts()
{
    return {ChatGPTOAuthEndpoints::callbackPorts.begin(), ChatGPTOAuthEndpoints::callbackPorts.end()};
}

LoopbackOAuthCallbackServer::LoopbackOAuthCallbackServer(ReadyHandler onReady, CallbackHandler onCallback,
                                                         FailureHandler onFailure, std::vector<std::uint16_t> ports)
    : core_(std::make_shared<Core>(std::move(ports), std::move(onReady), std::move(onCallback), std::move(onFailure)))
{
}

LoopbackOAuthCallbackServer::~LoopbackOAuthCallbackServer()
{
    // A running handler can keep the core a little longer than the server, so listening ends here
    // and does not wait for the core's destructor.
    core_->stop();
}

void LoopbackOAuthCallbackServer::start()
{
    core_->start();
}

void LoopbackOAuthCallbackServer::stop()
{
    core_->stop();
}
