#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "Support/HTTPTransportError.h"
#include "linux/QtNetworkHTTPTransport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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
