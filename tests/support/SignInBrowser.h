#pragma once

// Playing the browser's part of the ChatGPT sign-in in tests: the redirect to the
// loopback listener, and identity tokens shaped like the provider's (unsigned).

#include "WaitUntil.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

// Whether a connection to the port on 127.0.0.1 is refused, that is no listener is left.
inline bool refusesConnections(std::uint16_t port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    waitUntil([&] {
        return socket.state() == QAbstractSocket::ConnectedState
               || socket.error() != QAbstractSocket::UnknownSocketError;
    });
    return socket.error() == QAbstractSocket::ConnectionRefusedError;
}

// Sends the browser's redirect to the loopback listener and waits until it answered;
// returns the answer's bytes.
inline std::string sendRedirect(std::uint16_t port, const std::string& query)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
        return {};
    }
    socket.write(QByteArray::fromStdString("GET /auth/callback?" + query
                                           + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n"));
    QByteArray answer;
    waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    answer += socket.readAll();
    return answer.toStdString();
}

inline std::string base64URL(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// A JSON web token with the given payload and a placeholder signature.
inline std::string unsignedJwt(const nlohmann::json& payload)
{
    return base64URL(R"({"alg":"RS256"})") + "." + base64URL(payload.dump()) + ".c2lnbmF0dXJl";
}
