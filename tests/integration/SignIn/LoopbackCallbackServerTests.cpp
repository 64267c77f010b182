/*
 * Drives a LoopbackOAuthCallbackServer over real loopback sockets and compares its answers byte
 * for byte. freePorts chooses the ports, ServerHarness builds a server on them and records what
 * its three handlers receive, and exchange or get plays the browser. The client sockets make
 * progress only while Qt events are processed, so a test waits by polling a condition and pumping
 * the event loop between checks. Ports are picked afresh in each test and have to be free again
 * before the server starts.
 */
#include "Services/LoopbackOAuthCallbackServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// The ellipsis is spelled as its three UTF-8 bytes and counts as three in size(), which is what
// Content-Length needs.
const std::string successBody =
    "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" content=\"light dark\">"
    "<title>Orvane</title></head>\n"
    "<body style=\"color-scheme:light dark;font-family:-apple-system,system-ui;background:Canvas;color:CanvasText;"
    "display:flex;height:100vh;margin:0;align-items:center;justify-content:center\">\n"
    "<div style=\"text-align:center\"><h2>Finishing sign-in\xE2\x80\xA6</h2><p>You can return to Orvane.</p></div>\n"
    "</body></html>";
// The one page behind the 400, 404, 409 and 413 answers; only the status line differs between
// them.
const std::string errorBody =
    "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" content=\"light dark\">"
    "<title>Orvane</title></head>\n"
    "<body style=\"color-scheme:light dark;font-family:-apple-system,system-ui;background:Canvas;color:CanvasText;"
    "display:flex;height:100vh;margin:0;align-items:center;justify-content:center\">\n"
    "<div style=\"text-align:center\"><h2>Invalid sign-in response</h2><p>Return to Orvane and try again.</p></div>\n"
    "</body></html>";

// Builds the full answer, header order included. Tests compare it as one string, so adding,
// dropping or reordering a header in the server makes them fail. Content-Length comes from the
// byte count of the body, so successBody gives 425.
std::string expectedResponse(const std::string& statusLine, const std::string& body)
{
    return statusLine + "\r\n" + "Content-Type: text/html; charset=utf-8\r\n"
           + "Content-Length: " + std::to_string(body.size()) + "\r\n" + "Cache-Control: no-store\r\n"
           + "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
           + "Referrer-Policy: no-referrer\r\n" + "Connection: close\r\n\r\n" + body;
}

const std::string ok = expectedResponse("HTTP/1.1 200 OK", successBody);
const std::string notFound = expectedResponse("HTTP/1.1 404 Not Found", errorBody);

// Tests the condition before looking at the clock, so one that already holds returns true without
// processing events. Returns false once more than timeoutMs has passed.
bool callbackWaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        // Handles pending events for at most about 10 ms, then sleeps briefly so the loop does not
        // keep a core busy. Without this call the sockets of this thread would make no progress.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void spin(int milliseconds)
{
    // The condition never holds, so this always runs for the whole time, with events processed
    // meanwhile.
    callbackWaitUntil([] { return false; }, milliseconds);
}

bool hasIPv6Loopback()
{
    QTcpServer probe;
    // Port 0 asks the system for any free port. The probe closes when the function returns, so
    // nothing stays bound.
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// Distinct ports free on 127.0.0.1 and, where the machine has it, on ::1.
std::vector<std::uint16_t> freePorts(std::size_t count)
{
    const bool ipv6 = hasIPv6Loopback();
    // Keeps the listeners open until the function returns, so the system cannot hand out the same
    // port twice. Returning closes them, which frees the ports for the caller.
    std::vector<std::unique_ptr<QTcpServer>> held;
    std::vector<std::uint16_t> ports;
    while (ports.size() < count) {
        auto ipv4Server = std::make_unique<QTcpServer>();
        if (!ipv4Server->listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("no free port");
        }
        const auto port = ipv4Server->serverPort();
        held.push_back(std::move(ipv4Server));
        if (ipv6) {
            auto ipv6Server = std::make_unique<QTcpServer>();
            // The same number has to be free on ::1 too. If it is not, the port is left out of the
            // result, but its IPv4 listener stays in held, so the next round gets another number.
            if (!ipv6Server->listen(QHostAddress::LocalHostIPv6, port)) {
                continue;
            }
            held.push_back(std::move(ipv6Server));
        }
        ports.push_back(port);
    }
    return ports;
}

// A browser connection: sends `chunks` one by one, optionally half-closes, and returns
// everything received until the server closes the connection.
std::string exchange(std::uint16_t port, const std::vector<std::string>& chunks, bool halfClose = false,
                     const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    std::string received;
    bool closed = false;
    // Both handlers are connected before connectToHost, so no data or close signal can come too
    // early for them.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll().toStdString(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    socket.connectToHost(address, port);
    EXPECT_TRUE(callbackWaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    for (const auto& chunk : chunks) {
        socket.write(chunk.data(), static_cast<qint64>(chunk.size()));
        socket.flush();
        // Gives this chunk time to go out and be read before the next is written; otherwise the
        // pieces could arrive as one.
        spin(5);
    }
    // SHUT_WR ends the sending direction only. The server sees the end of the request, while its
    // answer can still be received here.
    if (halfClose) {
        ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
    }
    EXPECT_TRUE(callbackWaitUntil([&] { return closed || socket.state() == QAbstractSocket::UnconnectedState; }));
    // Picks up bytes that are still in the socket's buffer after the close.
    received += socket.readAll().toStdString();
    return received;
}

// Puts the target into the request line unchanged, so the caller must already have percent-encoded
// it.
std::string get(std::uint16_t port, const std::string& target,
                const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
{
    return exchange(port, {"GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n"}, false, address);
}

// A server whose handlers record what they are given.
struct ServerHarness {
    // Empty until the ready handler has run, which is how tests tell "not ready" from a port.
    std::optional<std::uint16_t> readyPort;
    std::vector<std::string> callbacks;
    std::vector<std::string> failures;
    // Runs inside the server's callback handler, after the URL is recorded, so a test can act on
    // the server from there.
    std::function<void()> afterCallback;
    // Declared last, so it is destroyed first, before the fields its handlers write to. The
    // handlers capture this, so the harness must not move while the server exists. Tests may also
    // reset the pointer themselves.
    std::unique_ptr<LoopbackOAuthCallbackServer> server;

    explicit ServerHarness(std::vector<std::uint16_t> ports)
        : server(std::make_unique<LoopbackOAuthCallbackServer>(
            [this](std::uint16_t port) { readyPort = port; },
            [this](const std::string& url) {
                callbacks.push_back(url);
                if (afterCallback) {
                    afterCallback();
                }
            },
            [this](const LoopbackOAuthCallbackServerError& error) { failures.push_back(error.description()); },
            std::move(ports)))
    {
    }

    // Returns the port given to the ready handler, or 0 on a timeout, which matches no port from
    // freePorts. An error thrown by start() passes through to the test.
    std::uint16_t startAndWaitUntilReady()
    {
        server->start();
        EXPECT_TRUE(callbackWaitUntil([&] { return readyPort.has_value(); }));
        return readyPort.value_or(0);
    }
};

TEST(LoopbackCallbackServer, DeliversTheFirstCallbackOnceAndAnswersRetriesWithConflict)
{
    const auto ports = freePorts(1);
    ServerHarness harness(ports);
    ASSERT_EQ(harness.startAndWaitUntilReady(), ports[0]);

    // The header arrives in small pieces; the request is read once its end is there.
    const auto answer =
        exchange(ports[0], {"GET /auth/callback?code=c%2B1&st", "ate=s HTTP/1.1\r\nHo", "st: x\r\n", "\r\n"});
    EXPECT_EQ(answer, ok);
    // Pins the length that expectedResponse computes from the same string, so the header compared
    // above read Content-Length: 425.
    EXPECT_EQ(successBody.size(), 425u);
    EXPECT_EQ(harness.callbacks, std::vector<std::string>{"http://localhost:" + std::to_string(ports[0])
                                                          + "/auth/callback?code=c%2B1&state=s"});

    // The browser retrying, over ::1 where there is one, gets 409 and nothing more is delivered.
    const QHostAddress retryAddress(hasIPv6Loopback() ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost);
    EXPECT_EQ(get(ports[0], "/auth/callback?code=c&state=s", retryAddress),
              expectedResponse("HTTP/1.1 409 Conflict", errorBody));
    EXPECT_EQ(errorBody.size(), 435u);
    EXPECT_EQ(harness.callbacks.size(), 1u);
    EXPECT_TRUE(harness.failures.empty());
}

TEST(LoopbackCallbackServer, AnswersEverythingButTheCallbackWithNotFoundAndKeepsWaiting)
{
    const auto ports = freePorts(1);
    ServerHarness harness(ports);
    harness.startAndWaitUntilReady();

    // Apart from the favicon, each request differs from an accepted one in a single point: a
    // doubled slash, a fragment, a trailing slash, letter case of path or method, another method
    // or version, tabs for spaces, an absolute URL, or a raw byte that is not UTF-8.
    const std::vector<std::string> requests{
        "GET /favicon.ico HTTP/1.1\r\n\r\n",
        "GET //auth/callback?code=c HTTP/1.1\r\n\r\n",
        "GET /auth/callback?code=c#x HTTP/1.1\r\n\r\n",
        "GET /auth/callback/?code=c HTTP/1.1\r\n\r\n",
        "GET /Auth/Callback?code=c HTTP/1.1\r\n\r\n",
        "POST /auth/callback?code=c HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
        "get /auth/callback?code=c HTTP/1.1\r\n\r\n",
        "GET /auth/callback?code=c HTTP/2\r\n\r\n",
        "GET\t/auth/callback?code=c\tHTTP/1.1\r\n\r\n",
        "GET http://localhost/auth/callback?code=c HTTP/1.1\r\n\r\n",
        "GET /auth/callback?code=\xFF HTTP/1.1\r\n\r\n",
    };
    for (const auto& request : requests) {
        EXPECT_EQ(exchange(ports[0], {request}), notFound) << request;
    }
    EXPECT_TRUE(harness.callbacks.empty());

    // Blank lines first, runs of spaces, HTTP/1.0 and bare LF line ends are still the callback.
    EXPECT_EQ(exchange(ports[0], {"\r\nGET  /auth/callback?code=c   HTTP/1.0\n\n"}), ok);
    // The refused requests above did not use up the single delivery; this one was still taken.
    EXPECT_EQ(harness.callbacks.size(), 1u);
}

TEST(LoopbackCallbackServer, LimitsTheRequestSizeAndRefusesUnfinishedRequests)
{
    const auto ports = freePorts(1);
    ServerHarness harness(ports);
    harness.startAndWaitUntilReady();

    // There is no line end in these 20,000 bytes, so the size alone has to bring the answer,
    // without waiting for the end of the header.
    EXPECT_EQ(exchange(ports[0], {std::string(20000, 'a')}),
              expectedResponse("HTTP/1.1 413 Payload Too Large", errorBody));

    const std::string head = "GET /auth/callback?code=c&state=s HTTP/1.1\r\nX-Padding: ";
    // Fills the header to one byte past the limit: 55 bytes of head, 16,326 of padding and 4 for
    // the closing line ends make 16,385.
    const std::string tooLong = head + std::string(16385 - head.size() - 4, 'p') + "\r\n\r\n";
    ASSERT_EQ(tooLong.size(), 16385u);
    EXPECT_EQ(exchange(ports[0], {tooLong}), expectedResponse("HTTP/1.1 413 Payload Too Large", errorBody));

    // The request line is complete but the blank line is missing. After the half-close it can no
    // longer come, so the server answers instead of waiting.
    EXPECT_EQ(exchange(ports[0], {"GET /auth/callback?code=c HTTP/1.1"}, /*halfClose=*/true),
              expectedResponse("HTTP/1.1 400 Bad Request", errorBody));
    EXPECT_TRUE(harness.callbacks.empty());

    // Exactly at the limit is still read.
    const std::string atLimit = tooLong.substr(0, head.size()) + tooLong.substr(head.size() + 1);
    // One padding byte less than the refused request, so the two sizes mark both sides of the
    // limit.
    ASSERT_EQ(atLimit.size(), 16384u);
    EXPECT_EQ(exchange(ports[0], {atLimit}), ok);
    EXPECT_EQ(harness.callbacks.size(), 1u);
}

// One run of the busy-port test: the address on which another listener holds the first port.
struct BusyAddressCase {
    const char* name;
    QHostAddress::SpecialAddress address;
};

class LoopbackCallbackServerBusyPort : public testing::TestWithParam<BusyAddressCase> {};

TEST_P(LoopbackCallbackServerBusyPort, MovesToTheNextPortWhenTheFirstIsTakenOnEitherAddress)
{
    // Without ::1 the other listener could not be opened, so the case is skipped rather than
    // reported as a failure.
    if (GetParam().address == QHostAddress::LocalHostIPv6 && !hasIPv6Loopback()) {
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    const auto ports = freePorts(2);
    QTcpServer otherProgram;
    // Takes the first port on one address only. The server still has to give it up as a whole,
    // because localhost in the callback URL may lead the browser to either address.
    ASSERT_TRUE(otherProgram.listen(GetParam().address, ports[0]));

    ServerHarness harness(ports);
    EXPECT_EQ(harness.startAndWaitUntilReady(), ports[1]);
    EXPECT_EQ(get(ports[1], "/auth/callback?code=c&state=s"), ok);
    EXPECT_EQ(harness.callbacks, std::vector<std::string>{"http://localhost:" + std::to_string(ports[1])
                                                          + "/auth/callback?code=c&state=s"});
    EXPECT_TRUE(harness.failures.empty());
}

// The case name becomes the end of the test name, so it may hold only characters that GoogleTest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Addresses, LoopbackCallbackServerBusyPort,
                         testing::Values(BusyAddressCase{"IPv4", QHostAddress::LocalHost},
                                         BusyAddressCase{"IPv6", QHostAddress::LocalHostIPv6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopbackCallbackServer, StartThrowsWhenNoPortCanBeOpened)
{
    const auto ports = freePorts(2);
    QTcpServer first;
    QTcpServer second;
    ASSERT_TRUE(first.listen(QHostAddress::LocalHost, ports[0]));
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost, ports[1]));

    ServerHarness busy(ports);
    try {
        busy.server->start();
        FAIL() << "start() should have thrown";
    } catch (const LoopbackOAuthCallbackServerError& error) {
        EXPECT_TRUE(std::holds_alternative<LoopbackOAuthCallbackServerError::CouldNotStart>(error.reason()));
        EXPECT_THAT(error.description(), StartsWith("Could not start the local login listener: "));
        EXPECT_THAT(error.description(), HasSubstr("in use"));
    }

    // An empty list fails in the same way but has its own text, since there is no system error to
    // report.
    ServerHarness none({});
    try {
        none.server->start();
        FAIL() << "start() should have thrown";
    } catch (const LoopbackOAuthCallbackServerError& error) {
        EXPECT_EQ(error.description(), "Could not start the local login listener: no callback ports were configured.");
    }
    // Leaves time for a queued handler call to show up. A failed start is reported by the
    // exception alone, so neither the ready nor the failure handler may run.
    spin(20);
    EXPECT_FALSE(busy.readyPort || none.readyPort);
    EXPECT_TRUE(busy.failures.empty() && none.failures.empty());
}

TEST(LoopbackCallbackServer, StopClosesThePortButStillAnswersAcceptedConnections)
{
    const auto ports = freePorts(1);
    ServerHarness harness(ports);
    harness.startAndWaitUntilReady();

    QTcpSocket pending;
    std::string received;
    QObject::connect(&pending, &QTcpSocket::readyRead, [&] { received += pending.readAll().toStdString(); });
    pending.connectToHost(QHostAddress::LocalHost, ports[0]);
    ASSERT_TRUE(callbackWaitUntil([&] { return pending.state() == QAbstractSocket::ConnectedState; }));
    pending.write("GET /auth/callback?code=c&state=s HTTP/1.1\r\n");
    // Connected on the client side means only that the system completed the handshake. This wait
    // lets the server accept the connection and read the first line before it is stopped.
    spin(100);

    // Stopped twice on purpose: the second call must change nothing.
    harness.server->stop();
    harness.server->stop();

    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, ports[0]);
    // Being unconnected after connectToHost means the attempt has ended, and error() then tells
    // how. A refusal shows that nothing listens on the port any more.
    EXPECT_TRUE(callbackWaitUntil([&] { return late.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(late.error(), QAbstractSocket::ConnectionRefusedError);

    // A stopped server has no port, so even the callback is not taken any more.
    pending.write("\r\n");
    EXPECT_TRUE(callbackWaitUntil([&] { return pending.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(received, notFound);
    EXPECT_TRUE(harness.callbacks.empty());

    // Stopped before it was ready: it never reports ready.
    ServerHarness stoppedEarly(ports);
    // Starting on the same port would throw if the first server still held it. No events are
    // processed before stop(), so a ready report still queued at that point has to be dropped.
    stoppedEarly.server->start();
    stoppedEarly.server->stop();
    spin(20);
    EXPECT_FALSE(stoppedEarly.readyPort);
}

TEST(LoopbackCallbackServer, OwnerDroppingTheServerInsideTheCallbackStillSendsTheWholePage)
{
    const auto ports = freePorts(1);
    ServerHarness harness(ports);
    // Destroys the server while it is still inside its own callback handler. The answer is sent in
    // full all the same, so it must not depend on the owner's pointer.
    harness.afterCallback = [&] { harness.server.reset(); };
    harness.startAndWaitUntilReady();

    EXPECT_EQ(get(ports[0], "/auth/callback?code=c&state=s"), ok);
    EXPECT_EQ(harness.callbacks.size(), 1u);
    EXPECT_FALSE(harness.server);

    // Listening again on the port shows that dropping the server released it.
    QTcpServer reuse;
    EXPECT_TRUE(reuse.listen(QHostAddress::LocalHost, ports[0]));
}

} // namespace
