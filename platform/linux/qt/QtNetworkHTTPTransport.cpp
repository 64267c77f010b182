#include "linux/qt/QtNetworkHTTPTransport.h"

#include "Support/CancellationError.h"
#include "Support/HTTPTransportError.h"
#include "Support/Wakeup.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// A body is read no faster than its consumer takes it: Qt's network thread stops reading
// the socket once this much of a reply waits unread, and the body stream holds at most
// `queuedChunks` chunks of at most `chunkBytes` each. Together they bound a transfer's
// memory to a few MiB however large the body and however slow its reader. The limit is
// lifted once the head shows an event stream: while one is set, every read posts the freed
// length to Qt's network thread, which wakes to post itself another call, so an answer read
// piece by piece as it arrives would wake that thread twice for each piece; and an event
// stream's pieces are small and read as they come. Over HTTP/2, Qt 6.4 keeps granting the
// server more data whatever is left unread, so a limit would only move the backlog into its
// network thread: there it is lifted too.
constexpr qint64 replyReadAheadBytes = 2 * 1024 * 1024;
constexpr qint64 chunkBytes = 256 * 1024;
constexpr std::size_t queuedChunks = 4;

// One transfer: the reply, what has happened to it, and the coroutine waiting for
// the next thing to happen. Owned by the send and then by the body stream's producer.
class Transfer {
public:
    Transfer(QNetworkReply* reply, std::chrono::milliseconds inactivityLimit)
        : reply_(reply), inactivityLimit_(inactivityLimit)
    {
        // Qt passes the read-ahead limit on to its network thread only once the request has
        // started there, which happens on the next turn of the event loop; this turn comes right
        // after.
        QMetaObject::invokeMethod(
            reply, [reply] { reply->setReadBufferSize(replyReadAheadBytes); }, Qt::QueuedConnection);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, [this] {
            if (reply_->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool() || isEventStream(*reply_)) {
                reply_->setReadBufferSize(0);
            }
            sinceActivity_.restart();
            wake();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, [this] {
            sinceActivity_.restart();
            wake();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, [this] { sinceActivity_.restart(); });
        QObject::connect(reply, &QNetworkReply::finished, [this] {
            finished_ = true;
            inactivity_.stop();
            wake();
        });
        if (inactivityLimit_.count() > 0) {
            sinceActivity_.start();
            inactivity_.setSingleShot(true);
            inactivity_.callOnTimeout([this] { checkInactivity(); });
            inactivity_.start(inactivityLimit_);
        }
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        if (reply_) {
            QObject::disconnect(reply_, nullptr, nullptr, nullptr);
            if (!finished_) {
                abortedByUs_ = true;
                reply_->abort();
            }
            reply_->deleteLater();
        }
    }

    QNetworkReply& reply() { return *reply_; }
    bool isFinished() const { return finished_; }
    bool hasHead() const { return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }

    void abort()
    {
        abortedByUs_ = true;
        if (!finished_) {
            reply_->abort();
        }
        wake();
    }

    // Resumes after the next signal of the reply (or at once when one is pending).
    QCoro::Task<> nextActivity()
    {
        if (pending_) {
            pending_ = false;
            co_return;
        }
        waiter_ = Wakeup::make();
        auto waiter = waiter_;
        co_await waiter->wait();
        pending_ = false;
    }

    // Throws what a finished reply failed with; returns when it ended well.
    void throwIfFailed() const
    {
        if (abortedByUs_) {
            throw CancellationError();
        }
        if (timedOut_) {
            throw HTTPTransportError::timedOut();
        }
        const auto error = reply_->error();
        if (error == QNetworkReply::NoError) {
            return;
        }
        // Qt turns a status of 400 or more into one of these codes; a 407 into the code of
        // a proxy that wants a login, even when no proxy was asked.
        const bool httpAnswer =
            (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
            || error == QNetworkReply::ProtocolInvalidOperationError
            || error == QNetworkReply::ProxyAuthenticationRequiredError
            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        if (httpAnswer && hasHead()) {
            return; // a status outside 2xx is an answer, not a failed transfer
        }
        // Not aborted by us: a limit of Qt's own ran out.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            throw HTTPTransportError::timedOut();
        }
        throw HTTPTransportError::connectionFailed(reply_->errorString().toStdString());
    }

private:
    static bool isEventStream(const QNetworkReply& reply)
    {
        return reply.header(QNetworkRequest::ContentTypeHeader)
            .toString()
            .startsWith(QLatin1String("text/event-stream"), Qt::CaseInsensitive);
    }

    // Activity only notes the time: the one timer, due when the limit would be reached, looks
    // again then, so a streamed body does not restart a timer for every piece.
    void checkInactivity()
    {
        if (finished_ || abortedByUs_) {
            return;
        }
        const auto quiet = std::chrono::milliseconds(sinceActivity_.elapsed());
        if (quiet < inactivityLimit_) {
            inactivity_.start(inactivityLimit_ - quiet);
            return;
        }
        timedOut_ = true;
        reply_->abort();
        wake();
    }

    void wake()
    {
        if (auto waiter = std::exchange(waiter_, nullptr)) {
            waiter->resume();
        } else {
            pending_ = true;
        }
    }

    QPointer<QNetworkReply> reply_;
    std::chrono::milliseconds inactivityLimit_;
    QElapsedTimer sinceActivity_;
    QTimer inactivity_;
    std::shared_ptr<Wakeup> waiter_;
    bool pending_ = false;
    bool finished_ = false;
    bool abortedByUs_ = false;
    bool timedOut_ = false;
};

QCoro::Task<> streamBody(std::shared_ptr<Transfer> transfer, AsyncStream<std::string>::Continuation continuation,
                         CancellationToken token)
{
    auto registration = token.onCancel([transfer] { transfer->abort(); });
    while (true) {
        token.throwIfCancelled();
        if (transfer->reply().bytesAvailable() > 0) {
            co_await continuation.roomFor(queuedChunks);
            token.throwIfCancelled();
            // Qt sizes the buffer to the length asked for before reading: asking for what has
            // arrived keeps a piece of an event stream from costing a chunk-sized allocation
            // (a mapping of its own, for the process keeps large buffers out of the heap).
            const qint64 length = std::min(transfer->reply().bytesAvailable(), chunkBytes);
            const QByteArray bytes = transfer->reply().read(length);
            continuation.yield(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            continue;
        }
        if (transfer->isFinished()) {
            transfer->throwIfFailed();
            co_return;
        }
        co_await transfer->nextActivity();
    }
}

// Sends `request` and resumes once its response head has arrived.
// `request` is read only before the first suspension.
QCoro::Task<std::shared_ptr<Transfer>> startTransfer(QNetworkAccessManager& manager, const HTTPRequest& request,
                                                     CancellationToken token)
{
    QNetworkRequest networkRequest(QUrl(QString::fromStdString(request.url), QUrl::StrictMode));
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    // Qt would follow redirects itself, with every header and the body; the policy is ours.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.sendCustomRequest(networkRequest, QByteArray::fromStdString(request.method),
                                                     QByteArray::fromStdString(request.body));
    auto transfer = std::make_shared<Transfer>(reply, request.inactivityTimeout);
    auto registration = token.onCancel([transfer] { transfer->abort(); });
    while (!transfer->hasHead() && !transfer->isFinished()) {
        co_await transfer->nextActivity();
        token.throwIfCancelled();
    }
    transfer->throwIfFailed();
    if (!transfer->hasHead()) {
        throw HTTPTransportError::connectionFailed("The server sent no HTTP response.");
    }
    co_return transfer;
}

// The request to send next when `reply` is a redirect that `request`'s policy follows.
std::optional<HTTPRequest> followedRedirect(const HTTPRequest& request, QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
        return std::nullopt;
    }
    const QByteArray location = reply.rawHeader("Location");
    const QUrl relative(QString::fromUtf8(location), QUrl::StrictMode);
    if (location.isEmpty() || !relative.isValid()) {
        return std::nullopt;
    }
    const QUrl current(QString::fromStdString(request.url), QUrl::StrictMode);
    const std::string target = current.resolved(relative).toString(QUrl::FullyEncoded).toStdString();
    if (!request.redirectPolicy.follows(request.url, target)) {
        return std::nullopt;
    }
    HTTPRequest next = request;
    next.url = target;
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
        if (next.method != "HEAD") {
            next.method = "GET";
        }
        next.body.clear();
        std::erase_if(next.headers, [](const HTTPRequest::Header& header) {
            return QByteArray::fromStdString(header.first).compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}

} // namespace

QtNetworkHTTPTransport::QtNetworkHTTPTransport() : manager_(std::make_unique<QNetworkAccessManager>()) {}

QtNetworkHTTPTransport::~QtNetworkHTTPTransport() = default;

void QtNetworkHTTPTransport::closeIdleConnections()
{
    // Every reply is the manager's child until it is deleted, a finished one included.
    if (manager_->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty()) {
        manager_->clearConnectionCache();
    }
}

QCoro::Task<HTTPResponse> QtNetworkHTTPTransport::send(HTTPRequest request, CancellationToken token)
{
    token.throwIfCancelled();
    request.validateHeaders();
    std::shared_ptr<Transfer> transfer;
    for (int redirects = 0;; ++redirects) {
        transfer = co_await startTransfer(*manager_, request, token);
        if (redirects == HTTPRedirectPolicy::maximumRedirects) {
            break;
        }
        auto next = followedRedirect(request, transfer->reply());
        if (!next) {
            break;
        }
        transfer.reset(); // ends the redirect's transfer now
        request = std::move(*next);
    }
    QNetworkReply& reply = transfer->reply();
    HTTPResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    response.body = AsyncStream<std::string>::make(
        [transfer](auto continuation, auto bodyToken) { return streamBody(transfer, continuation, bodyToken); }, token);
    co_return response;
}
