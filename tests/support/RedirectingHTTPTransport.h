#pragma once

#include "Support/HTTPTransport.h"

#include <QUrl>

#include <string>
#include <vector>

// Sends every request to a loopback server instead of its real host: scheme, host and
// port are replaced, path and query kept. Remembers the URLs it was asked for, so a test
// can check which endpoint the production code chose.
class RedirectingHTTPTransport final : public HTTPTransport {
public:
    RedirectingHTTPTransport(HTTPTransport& inner, std::string baseURL)
        : inner_(inner), base_(QString::fromStdString(baseURL))
    {
    }

    QCoro::Task<HTTPResponse> send(HTTPRequest request, CancellationToken token) override
    {
        requestedURLs.push_back(request.url);
        QUrl url(QString::fromStdString(request.url));
        url.setScheme(base_.scheme());
        url.setHost(base_.host());
        url.setPort(base_.port());
        request.url = url.toString(QUrl::FullyEncoded).toStdString();
        return inner_.send(std::move(request), std::move(token));
    }

    std::vector<std::string> requestedURLs;

private:
    HTTPTransport& inner_;
    QUrl base_;
};
