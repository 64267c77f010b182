#pragma once

#include "Support/HTTPTransport.h"

#include <memory>

class QNetworkAccessManager;

// The HTTP transport on QNetworkAccessManager: one manager for the process. Each request's
// inactivity limit is kept by the transfer itself: Qt's transfer timeout would post a restart
// of its timer to the event loop for every piece a stream receives. Qt reports every abort
// with the same error code, so the transport remembers its own, for a timeout and for a
// cancellation alike. Qt follows no redirect: the transport follows those the request's
// policy allows itself, one transfer after the other. A body is read no faster than its
// consumer takes it, so a large download holds a few MiB at a time, not the whole body.
class QtNetworkHTTPTransport final : public HTTPTransport {
public:
    QtNetworkHTTPTransport();
    ~QtNetworkHTTPTransport() override;

    QCoro::Task<HTTPResponse> send(HTTPRequest request, CancellationToken token) override;

    // Closes the connections Qt keeps open for later requests (with their TLS state) and ends
    // its network thread, when no transfer is under way; the next request connects again.
    void closeIdleConnections();

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};
