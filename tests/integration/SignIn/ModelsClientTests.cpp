/*
 * Runs the model list client over the Qt transport against an HTTP server inside the test. A test
 * queues its answers first, runs the fetch coroutine to its end with runTask, then looks at the
 * models, the error or the requests the server recorded. Answers the client refuses end in
 * ChatGPTModelsClientError, while a timeout and a cancellation keep their own types, so callers
 * have three kinds of failure to handle.
 */
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"
#include "ChatGPTAuthKit/HTTPChatGPTModelsClient.h"
#include "Support/CancellationError.h"
#include "Support/HTTPTransportError.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class ModelsClientTest : public testing::Test {
protected:
    QCoro::Task<std::vector<ChatGPTModel>> fetch(HTTPChatGPTModelsClient& from)
    {
        return from.fetchModels("access-token", "account-1", CancellationToken());
    }
    QCoro::Task<std::vector<ChatGPTModel>> fetch() { return fetch(client); }

    // The client's error for a fetch, or nothing when it succeeded.
    std::optional<ChatGPTModelsClientError> failure(QCoro::Task<std::vector<ChatGPTModel>>&& call)
    {
        // Catches the client's own error type only. A timeout or cancellation passes through and
        // fails a test that did not expect it.
        try {
            runTask(std::move(call));
            return std::nullopt;
        } catch (const ChatGPTModelsClientError& error) {
            return error;
        }
    }

    // The order matters: the client's initializer uses both the server's URL and the transport, so
    // they must be built before it.
    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    HTTPChatGPTModelsClient client{transport, 5s, server.url("/backend-api/codex/models")};
};

} // namespace

TEST_F(ModelsClientTest, GetsTheCatalogueWithTheAccountHeadersAndOrdersIt)
{
    server.enqueue(LoopbackResponse::json(200, R"({"models":[
        {"slug":"b","display_name":"B","visibility":"list","priority":2},
        {"slug":"gone","visibility":"hide","priority":0},
        {"slug":"a","priority":2.5}]})"));
    // The endpoint's own query does not survive: stale=1 is gone from the recorded target, which
    // has client_version instead.
    HTTPChatGPTModelsClient withQuery{transport, 5s, server.url("/backend-api/codex/models?stale=1")};
    const auto models = runTask(withQuery.fetchModels("tok/en+=", "acc ount", CancellationToken()));
    // The hidden model is dropped. The one without a display name shows its slug, its missing
    // visibility becomes empty text, and its priority 2.5 becomes 2. Both are then at 2, and a
    // comes before b although the answer had b first.
    EXPECT_EQ(models, (std::vector<ChatGPTModel>{{"a", "a", "", 2}, {"b", "B", "list", 2}}));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& sent = server.requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/backend-api/codex/models?client_version=1.0.0");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok/en+=");
    EXPECT_EQ(sent.header("ChatGPT-Account-ID"), "acc ount");
    EXPECT_EQ(sent.header("originator"), "codex_cli_rs");
    EXPECT_EQ(sent.header("User-Agent"), "codex_cli_rs/0.0.0 (Orvane)");
    // Searches the raw request as well, which pins the spelling and letter case of the header
    // names as sent.
    EXPECT_NE(sent.raw.find("\r\noriginator: codex_cli_rs\r\n"), std::string::npos) << sent.raw;
    EXPECT_NE(sent.raw.find("\r\nChatGPT-Account-ID: acc ount\r\n"), std::string::npos) << sent.raw;
    EXPECT_EQ(sent.body, "");
}

TEST_F(ModelsClientTest, SuccessAnswersMustHoldAModelsArrayButMayBeEmpty)
{
    // A model with a blank slug is dropped, and the empty list that remains is a success, not an
    // error.
    server.enqueue(LoopbackResponse::json(200, R"({"models":[{"slug":" ","priority":1}]})"));
    EXPECT_EQ(runTask(fetch()), std::vector<ChatGPTModel>{});

    // Two different faults give this same error despite status 200: a body that is not JSON, and
    // JSON without a models array.
    const auto invalid = ChatGPTModelsClientError::invalidPayload();
    server.enqueue(LoopbackResponse{.status = 200, .headers = {{"Content-Type", "text/html"}}}.send(
        "<html><body>Just a moment...</body></html>"));
    EXPECT_EQ(failure(fetch()), invalid);
    server.enqueue(LoopbackResponse::json(200, R"({"data":[]})"));
    EXPECT_EQ(failure(fetch()), invalid);
    // A body in pieces is read whole before it is decoded.
    server.enqueue(LoopbackResponse{.status = 200, .framing = LoopbackResponse::Framing::chunked}
                       .send(R"({"models":[{"sl)")
                       .pause(50ms)
                       .send(R"(ug":"m"}]})"));
    // A model without a priority gets 10,000, which puts it behind those with smaller numbers.
    EXPECT_EQ(runTask(fetch()), (std::vector<ChatGPTModel>{{"m", "m", "", 10'000}}));
}

TEST_F(ModelsClientTest, RefusalsKeepTheStatusAndTheStartOfTheBodyAsText)
{
    const std::string expired = R"({"detail":"Could not validate your token"})";
    server.enqueue(LoopbackResponse::json(401, expired));
    const auto refused = failure(fetch());
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, ChatGPTModelsClientError::server(401, expired));
    EXPECT_EQ(refused->description(), "ChatGPT model discovery failed with HTTP status 401.");

    // A long body keeps its first 65,536 bytes, also when they arrive in pieces.
    const std::string prefix(65'535, 'x');
    // The pieces hold 40,000 and 60,000 bytes. After 65,535 x's, y is byte 65,536 and the last one
    // kept; z is the first to go.
    server.enqueue(LoopbackResponse{.status = 500}
                       .send(prefix.substr(0, 40'000))
                       .send(prefix.substr(40'000) + "yz" + std::string(100'000 - 65'537, 'w')));
    EXPECT_EQ(failure(fetch()), ChatGPTModelsClientError::server(500, prefix + "y"));

    // Bytes that are not UTF-8 become U+FFFD, also a character the cut splits.
    server.enqueue(LoopbackResponse{.status = 502}.send(prefix + "\xC3\xA9 and more"));
    // The cut leaves \xC3 without its second byte, and that lone byte becomes one U+FFFD. The
    // replacement takes three bytes, so the text ends up at 65,538 bytes, slightly over the limit.
    EXPECT_EQ(failure(fetch()), ChatGPTModelsClientError::server(502, prefix + "\xEF\xBF\xBD"));
    // A status of 300 counts as a refusal too. The literal is split because a hex escape takes in
    // all hex digits after it, and b is one.
    server.enqueue(LoopbackResponse{.status = 300}.send("a\xFF"
                                                        "b"));
    EXPECT_EQ(failure(fetch()), ChatGPTModelsClientError::server(300, "a\xEF\xBF\xBD"
                                                                      "b"));
}

TEST_F(ModelsClientTest, AStallPastTheInactivityLimitIsATransportTimeout)
{
    HTTPChatGPTModelsClient impatient{transport, 300ms, server.url("/backend-api/codex/models")};
    // Promises 100 bytes, sends 11 and goes silent with the connection open, so only the
    // inactivity limit can end the fetch.
    server.enqueue(
        LoopbackResponse{.status = 200, .headers = {{"Content-Length", "100"}}}.send(R"({"models":[)").stall());
    const auto started = std::chrono::steady_clock::now();
    try {
        runTask(fetch(impatient));
        ADD_FAILURE() << "the stalled fetch succeeded";
    } catch (const HTTPTransportError& error) {
        EXPECT_TRUE(std::holds_alternative<HTTPTransportError::TimedOut>(error.reason()));
    }
    // Below the fixture client's 5 s, so it must have been the 300 ms limit that ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    EXPECT_EQ(HTTPChatGPTModelsClient::defaultInactivityTimeout, 10s);
}

TEST_F(ModelsClientTest, CancellingTheFetchAbortsTheRequest)
{
    server.enqueue(LoopbackResponse{.status = 200}.stall());
    CancellationToken token;
    // Kept in a variable because the coroutine reaches its captures through this object, which has
    // to exist until the run is over.
    const auto cancelWhileWaiting = [&]() -> QCoro::Task<> {
        auto call = client.fetchModels("a", "b", token);
        // Cancels only after the server has the request, so the token hits a call in flight and
        // not one that has yet to be sent.
        EXPECT_TRUE(co_await server.waitForRequests(1));
        token.cancel();
        co_await std::move(call);
    };
    EXPECT_THROW(runTask(cancelWhileWaiting()), CancellationError);
    // The error alone would not prove that the request ended; the server must also see the
    // connection close.
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 5s)));
}

TEST_F(ModelsClientTest, AnEndpointThatIsNoURLFailsBeforeSending)
{
    // Strict parsing rejects the space in the host, which leaves an invalid QUrl. The client has
    // to notice this before it uses the transport, so no request is recorded.
    HTTPChatGPTModelsClient broken{transport, 5s, QUrl(QStringLiteral("http://exa mple.com/models"), QUrl::StrictMode)};
    EXPECT_EQ(failure(fetch(broken)), ChatGPTModelsClientError::invalidResponse());
    EXPECT_TRUE(server.requests().empty());
}
