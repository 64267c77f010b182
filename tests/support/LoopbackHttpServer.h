#pragma once

#include "LoopbackRecordedRequest.h"
#include "LoopbackResponse.h"

#include <QUrl>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSslConfiguration;
class QTcpServer;

// An HTTP/1.1 server on 127.0.0.1 for tests, driven by the event loop of the thread
// that made it (the test's main thread), so the client under test can share that loop.
// Each connection carries one request; the server answers it with the next queued
// response, or else the handler's, and closes the connection when the response ends.
class LoopbackHttpServer {
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRecordedRequest&)>;

    // Listens on a free port; throws std::runtime_error when it cannot.
    LoopbackHttpServer();
    // Speaks HTTPS with the certificate and key of `tls`, on `port` (0: a free one).
    LoopbackHttpServer(const QSslConfiguration& tls, quint16 port);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" ("https://" with TLS)
    std::string baseUrl() const;
    // The base URL followed by `pathAndQuery`, which starts with "/".
    QUrl url(std::string_view pathAndQuery) const;

    void enqueue(LoopbackResponse response);
    // Answers the requests the queue has no response left for. A request with neither
    // fails the test and gets a 500.
    void setHandler(Handler handler);

    // Every complete request so far, in arrival order.
    const std::vector<LoopbackRecordedRequest>& requests() const;
    int openConnectionCount() const;
    // Connections the client closed before the server ended them.
    std::size_t clientClosedConnectionCount() const;
    // Whether the client closed the connection that carried request `requestIndex`
    // before the server ended it.
    bool clientClosedConnection(std::size_t requestIndex) const;

    // True as soon as `condition` holds, false once `timeout` passes first or the
    // server goes away. The condition is checked now and again whenever a request
    // arrives or a connection opens or closes.
    QCoro::Task<bool> waitUntil(std::function<bool()> condition, std::chrono::milliseconds timeout);
    QCoro::Task<bool> waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    QCoro::Task<bool> waitForClientClose(std::size_t count = 1,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct Connection;
    struct Waiter;

    void accept();
    void readFrom(Connection& connection);
    void respond(Connection& connection, LoopbackResponse response);
    void playSteps(Connection& connection);
    void closed(Connection& connection);
    void notifyWaiters();

    void listen(quint16 port);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<LoopbackRecordedRequest> requests_;
    std::deque<LoopbackResponse> queued_;
    Handler handler_;
    std::vector<std::weak_ptr<Waiter>> waiters_;
};
