#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "Support/HTTPRequestError.h"
#include "Support/HTTPTransportError.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

QCoro::Task<std::string> readAll(AsyncStream<std::string>& body)
{
    std::string bytes;
    while (auto chunk = co_await body.next()) {
        bytes += *chunk;
    }
    co_return bytes;
}

// A large body's bytes: the body's byte at `offset` is `repeatingBytes()[offset % 251]`,
// and the string runs on long enough to compare any chunk from there.
const std::string& repeatingBytes()
{
    static const std::string bytes = [] {
        std::string pattern(251 + 1024 * 1024, '\0');
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            pattern[i] = static_cast<char>(i % 251);
        }
        return pattern;
    }();
    return bytes;
}

// An HTTP server on its own thread that answers one request with `size` bytes of the
// pattern, as fast as the connection takes them, and counts what it handed to the kernel.
class FloodingServer {
public:
    explicit FloodingServer(std::size_t size) : size_(size)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback port");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FloodingServer()
    {
        stopping_ = true;
        if (const int connection = connection_.load(); connection >= 0) {
            ::shutdown(connection, SHUT_RDWR);
        }
        thread_.join();
        if (const int connection = connection_.load(); connection >= 0) {
            ::close(connection);
        }
        ::close(listener_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/large"; }
    std::size_t sent() const { return sent_; }

private:
    void serve()
    {
        pollfd waiting{listener_, POLLIN, 0};
        while (!stopping_ && ::poll(&waiting, 1, 100) == 0) {}
        if (stopping_) {
            return;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        connection_ = connection;
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const auto got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string responseHead =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size_) + "\r\nConnection: close\r\n\r\n";
        ::send(connection, responseHead.data(), responseHead.size(), MSG_NOSIGNAL);
        while (!stopping_ && sent_ < size_) {
            const auto length = std::min<std::size_t>(64 * 1024, size_ - sent_);
            const auto result = ::send(connection, repeatingBytes().data() + sent_ % 251, length, MSG_NOSIGNAL);
            if (result <= 0) {
                return;
            }
            sent_ += static_cast<std::size_t>(result);
        }
    }

    std::size_t size_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connection_{-1};
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The times Qt's network thread has gone to sleep so far, as /proc counts them; switches forced
// by other processes (a busy machine) are left out.
long networkThreadSleeps()
{
    long switches = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (!name.starts_with("QNetworkAccess")) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:")) {
                switches += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return switches;
}

class QtNetworkHTTPTransportTest : public testing::Test {
protected:
    HTTPRequest post(std::string body = "{}")
    {
        HTTPRequest request;
        request.url = server.baseUrl() + "/v1/chat/completions?x=1";
        request.method = "POST";
        request.setHeader("Content-Type", "application/json");
        request.setHeader("X-Custom", "value");
        request.body = std::move(body);
        request.inactivityTimeout = 2s;
        return request;
    }

    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
};

} // namespace

TEST_F(QtNetworkHTTPTransportTest, SendsTheRequestAndStreamsTheBodyAfterTheHead)
{
    server.enqueue(LoopbackResponse::sse({"data: one\n\n", "data: two\n\n"}).header("X-Answer", "42"));
    auto response = runTask(transport.send(post("{\"a\":1}"), CancellationToken()));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_NE(std::find(response.headers.begin(), response.headers.end(), HTTPRequest::Header{"X-Answer", "42"}),
              response.headers.end());
    EXPECT_EQ(runTask(readAll(response.body)), "data: one\n\ndata: two\n\n");

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions?x=1");
    EXPECT_EQ(request.body, "{\"a\":1}");
    EXPECT_EQ(request.header("X-Custom"), "value");
}

TEST_F(QtNetworkHTTPTransportTest, AnErrorStatusIsAnAnswerWithItsBody)
{
    server.enqueue(LoopbackResponse::json(401, R"({"error":{"message":"bad key"}})"));
    auto response = runTask(transport.send(post(), CancellationToken()));
    EXPECT_EQ(response.statusCode, 401);
    EXPECT_EQ(runTask(readAll(response.body)), R"({"error":{"message":"bad key"}})");
}

TEST_F(QtNetworkHTTPTransportTest, ReportsAStallPastTheLimitAsATimeout)
{
    server.enqueue(LoopbackResponse::sse({"data: one\n\n"}).stall());
    auto request = post();
    request.inactivityTimeout = 300ms;
    auto response = runTask(transport.send(std::move(request), CancellationToken()));
    try {
        runTask(readAll(response.body));
        FAIL() << "expected a timeout";
    } catch (const HTTPTransportError& error) {
        EXPECT_TRUE(std::holds_alternative<HTTPTransportError::TimedOut>(error.reason()));
    }
}

TEST_F(QtNetworkHTTPTransportTest, ABodyThatKeepsArrivingOutlastsTheLimit)
{
    // Each pause is a quarter of the limit, leaving a busy machine room; together they outlast it.
    LoopbackResponse trickle = LoopbackResponse::sse({});
    for (int piece = 0; piece < 6; ++piece) {
        trickle.pause(250ms).send("data: " + std::to_string(piece) + "\n\n");
    }
    server.enqueue(std::move(trickle));
    auto request = post();
    request.inactivityTimeout = 1s;
    auto response = runTask(transport.send(std::move(request), CancellationToken()));
    EXPECT_EQ(runTask(readAll(response.body)), "data: 0\n\ndata: 1\n\ndata: 2\n\ndata: 3\n\ndata: 4\n\ndata: 5\n\n");
}

// A body read as it arrives leaves Qt's network thread to the socket: each piece wakes it
// to read the piece, not once more for what the reader took.
TEST_F(QtNetworkHTTPTransportTest, AStreamReadAsItArrivesWakesTheNetworkThreadOnceAPiece)
{
    constexpr int pieces = 60;
    LoopbackResponse trickle = LoopbackResponse::sse({});
    std::string expected;
    for (int piece = 0; piece < pieces; ++piece) {
        const std::string event = "data: " + std::to_string(piece) + "\n\n";
        trickle.pause(10ms).send(event);
        expected += event;
    }
    server.enqueue(std::move(trickle));
    auto response = runTask(transport.send(post(), CancellationToken()));
    const long before = networkThreadSleeps();
    EXPECT_EQ(runTask(readAll(response.body)), expected);
    EXPECT_LT(networkThreadSleeps() - before, pieces * 3 / 2);
}

TEST_F(QtNetworkHTTPTransportTest, CancellingDuringAStallAbortsTheTransferAtOnce)
{
    server.enqueue(LoopbackResponse::sse({"data: one\n\n"}).stall());
    CancellationToken token;
    auto response = runTask(transport.send(post(), token));
    EXPECT_EQ(runTask(response.body.next()), "data: one\n\n");
    auto waiting = response.body.next();
    token.cancel();
    EXPECT_THROW(runTask(std::move(waiting)), CancellationError);
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 5s))) << "the server sees the connection close";
}

TEST_F(QtNetworkHTTPTransportTest, ReportsAnUnreachableServer)
{
    auto request = post();
    request.url = "http://127.0.0.1:1/unreachable";
    EXPECT_THROW(runTask(transport.send(std::move(request), CancellationToken())), HTTPTransportError);
}

// A redirect the policy does not follow is the answer, and its target hears nothing:
// no key, no token, no body.
TEST_F(QtNetworkHTTPTransportTest, ARedirectIsTheAnswerUnlessThePolicyFollowsIt)
{
    LoopbackHttpServer elsewhere;
    for (const int status : {301, 302, 303, 307, 308}) {
        server.enqueue(LoopbackResponse::json(status, R"({"moved":true})")
                           .header("Location", elsewhere.baseUrl() + "/v1/chat/completions"));
        auto request = post(R"({"secret":"body"})");
        request.setHeader("Authorization", "Bearer sk-secret");
        auto response = runTask(transport.send(std::move(request), CancellationToken()));
        EXPECT_EQ(response.statusCode, status);
        EXPECT_EQ(runTask(readAll(response.body)), R"({"moved":true})") << status;
    }
    // Same origin only: another port is another origin.
    server.enqueue(LoopbackResponse::json(307, "{}").header("Location", elsewhere.baseUrl() + "/v1/chat/completions"));
    auto sameOrigin = post();
    sameOrigin.redirectPolicy = HTTPRedirectPolicy::followSameOrigin();
    EXPECT_EQ(runTask(transport.send(std::move(sameOrigin), CancellationToken())).statusCode, 307);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(QtNetworkHTTPTransportTest, FollowsTheRedirectsItsPolicyAllows)
{
    LoopbackHttpServer trusted;
    // Same origin: a relative Location; 307 keeps the method, the headers and the body.
    server.enqueue(LoopbackResponse::json(307, "{}").header("Location", "/moved?y=2"));
    server.enqueue(LoopbackResponse::json(200, "here"));
    auto request = post(R"({"a":1})");
    request.redirectPolicy = HTTPRedirectPolicy::followSameOrigin();
    auto response = runTask(transport.send(std::move(request), CancellationToken()));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(runTask(readAll(response.body)), "here");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/moved?y=2");
    EXPECT_EQ(server.requests()[1].method, "POST");
    EXPECT_EQ(server.requests()[1].body, R"({"a":1})");
    EXPECT_EQ(server.requests()[1].header("X-Custom"), "value");

    // An allowed origin, whose host is written in capitals; a 303 turns the POST into a GET.
    server.enqueue(LoopbackResponse::json(303, "{}").header("Location", trusted.baseUrl() + "/feed"));
    trusted.enqueue(LoopbackResponse::json(200, "feed"));
    auto allowed = post(R"({"a":1})");
    allowed.redirectPolicy = HTTPRedirectPolicy::followTo({"HTTP://127.0.0.1:" + std::to_string(trusted.port())});
    response = runTask(transport.send(std::move(allowed), CancellationToken()));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(runTask(readAll(response.body)), "feed");
    ASSERT_EQ(trusted.requests().size(), 1u);
    EXPECT_EQ(trusted.requests()[0].method, "GET");
    EXPECT_EQ(trusted.requests()[0].body, "");
    EXPECT_EQ(trusted.requests()[0].header("Content-Type"), std::nullopt);

    // A loop ends with the last redirect as the answer.
    server.setHandler(
        [](const LoopbackRecordedRequest&) { return LoopbackResponse::json(302, "{}").header("Location", "/again"); });
    auto looping = post();
    looping.method = "GET";
    looping.body.clear();
    looping.redirectPolicy = HTTPRedirectPolicy::followSameOrigin();
    EXPECT_EQ(runTask(transport.send(std::move(looping), CancellationToken())).statusCode, 302);
    EXPECT_EQ(server.requests().size(), 3u + 1u + HTTPRedirectPolicy::maximumRedirects);
}

// A line break in a header value would end the header there and make the rest a header
// of its own.
TEST_F(QtNetworkHTTPTransportTest, RefusesHeadersWithLineBreaksOrNulBeforeSendingAnything)
{
    const std::vector<HTTPRequest::Header> headers = {
        {"Authorization", "Bearer k1\r\nX-Injected: yes"},
        {"x-api-key", "k1\nX-Injected: yes"},
        {"x-api-key", "k1\rX-Injected: yes"},
        {"x-api-key", std::string("k1\0X", 4)},
        {"X-Injected: yes\r\nX-Name", "value"},
    };
    for (const auto& [name, value] : headers) {
        auto request = post();
        request.setHeader(name, value);
        try {
            runTask(transport.send(std::move(request), CancellationToken()));
            ADD_FAILURE() << "sent a header named " << name;
        } catch (const HTTPRequestError& error) {
            EXPECT_EQ(error.description().find(value), std::string::npos) << "the value stays out of the message";
        }
    }
    EXPECT_FALSE(runTask(server.waitForRequests(1, 100ms)));
    EXPECT_EQ(HTTPRequestError::invalidHeader("x-api-key").description(),
              "The request header \u201Cx-api-key\u201D contains a line break or a NUL character, so the request was "
              "not sent.");
}

// A 407 from the server is its answer like any other status, with its body.
TEST_F(QtNetworkHTTPTransportTest, AProxyLoginStatusIsAnAnswer)
{
    server.enqueue(LoopbackResponse::json(407, R"({"error":{"message":"proxy says no"}})")
                       .header("Proxy-Authenticate", "Basic realm=\"proxy\""));
    auto response = runTask(transport.send(post(), CancellationToken()));
    EXPECT_EQ(response.statusCode, 407);
    EXPECT_EQ(runTask(readAll(response.body)), R"({"error":{"message":"proxy says no"}})");
}

// Closing the idle connections (the panel compacting) neither stops an answer that is still
// streaming nor keeps the next request from connecting again.
TEST_F(QtNetworkHTTPTransportTest, ClosingIdleConnectionsSparesATransferUnderWayAndTheNextRequestConnectsAgain)
{
    server.enqueue(LoopbackResponse::sse({"data: one\n\n"}).pause(200ms).send("data: two\n\n"));
    {
        auto response = runTask(transport.send(post(), CancellationToken()));
        EXPECT_EQ(runTask(response.body.next()), "data: one\n\n");
        transport.closeIdleConnections();
        EXPECT_EQ(runTask(readAll(response.body)), "data: two\n\n");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    transport.closeIdleConnections();

    server.enqueue(LoopbackResponse::json(200, R"({"again":true})"));
    auto next = runTask(transport.send(post(), CancellationToken()));
    EXPECT_EQ(next.statusCode, 200);
    EXPECT_EQ(runTask(readAll(next.body)), R"({"again":true})");
    EXPECT_EQ(server.requests().size(), 2u);
}

// A reader that stops taking the body stops the transfer: what the server got rid of
// but the reader has not taken (kernel buffers on both sides, Qt's read-ahead, the
// stream's queue) stays bounded, and the whole body still arrives intact afterwards.
TEST_F(QtNetworkHTTPTransportTest, ALargeBodyIsReadNoFasterThanItsReaderTakesIt)
{
    constexpr std::size_t size = 96 * 1024 * 1024;
    constexpr std::size_t bound = 48 * 1024 * 1024;
    FloodingServer flooding(size);
    HTTPRequest request{.url = flooding.url(), .inactivityTimeout = 30s};
    auto response = runTask(transport.send(std::move(request), CancellationToken()));
    ASSERT_EQ(response.statusCode, 200);

    std::size_t taken = 0;
    bool intact = true;
    const auto take = [&](const std::string& chunk) {
        intact = intact && chunk.size() <= 1024 * 1024
                 && std::memcmp(chunk.data(), repeatingBytes().data() + taken % 251, chunk.size()) == 0;
        taken += chunk.size();
    };
    take(runTask(response.body.next()).value());

    // The reader pauses until the server can hand over no more.
    std::size_t lastSent = 0;
    auto lastChange = std::chrono::steady_clock::now();
    const auto giveUp = lastChange + 20s;
    while (std::chrono::steady_clock::now() - lastChange < 500ms && std::chrono::steady_clock::now() < giveUp
           && flooding.sent() < size) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (flooding.sent() != lastSent) {
            lastSent = flooding.sent();
            lastChange = std::chrono::steady_clock::now();
        }
    }
    EXPECT_LT(flooding.sent() - taken, bound) << "bytes sent but not taken while the reader paused";

    while (auto chunk = runTask(response.body.next())) {
        take(*chunk);
    }
    EXPECT_EQ(taken, size);
    EXPECT_TRUE(intact);
}
