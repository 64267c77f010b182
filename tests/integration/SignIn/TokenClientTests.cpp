/*
 * Tests both token grants, the code exchange and the refresh, over the Qt transport against an
 * HTTP server inside the test. Answers are queued first, runTask drives the call to its end, and
 * the test then compares the tokens, the error or the form the server received. The two grants
 * share their error type but not their rules: an exchange needs all three tokens, while a refresh
 * is content with one. Timeouts and cancellations keep their own types and are not turned into
 * ChatGPTTokenClientError.
 */
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "Support/CancellationError.h"
#include "Support/HTTPTransportError.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Held as a std::string so that the expected form bodies can be joined with +.
const std::string clientID(ChatGPTOAuthEndpoints::clientID);

class TokenClientTest : public testing::Test {
protected:
    // For tests that care about the answer and not the form, so the arguments are fixed.
    QCoro::Task<ChatGPTTokenResponse> exchange()
    {
        return client.exchange("code", "verifier", ChatGPTOAuthEndpoints::redirectURI(), CancellationToken());
    }

    // The client's error for a call, or nothing when it succeeded.
    template <typename T>
    std::optional<ChatGPTTokenClientError> failure(QCoro::Task<T>&& call)
    {
        // A template because the two grants return different types. Errors of other types pass
        // through and fail a test that did not expect them.
        try {
            runTask(std::move(call));
            return std::nullopt;
        } catch (const ChatGPTTokenClientError& error) {
            return error;
        }
    }

    // The client's initializer uses the server's address and the transport, so both must be
    // declared before it.
    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    HTTPChatGPTTokenClient client{transport, 5s, server.baseUrl() + "/oauth/token"};
};

} // namespace

TEST_F(TokenClientTest, ExchangePostsTheSortedFormAndReadsTheTokens)
{
    server.enqueue(LoopbackResponse::json(
        200,
        R"({"id_token":"id","access_token":"access","refresh_token":"refresh","expires_in":3600,"token_type":"Bearer"})"));
    // The code holds the characters that matter in a form: a slash, a plus, a space and a letter
    // outside ASCII. The verifier holds the punctuation that must stay unescaped.
    const auto answer = runTask(
        client.exchange("c/o+de é", "ver~i.fier_-", "http://localhost:1457/auth/callback", CancellationToken()));
    EXPECT_EQ(answer, (ChatGPTTokenResponse{"id", "access", "refresh", 3600}));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/oauth/token");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.header("User-Agent"), "codex_cli_rs/0.0.0 (Orvane)");
    // The grant carries its proof in the form, so no bearer header may be sent.
    EXPECT_EQ(sent.header("Authorization"), std::nullopt);
    // Fields are ordered by name. The slash becomes %2F, the plus %2B and the space %20 rather
    // than a plus, while é goes out as its two raw UTF-8 bytes. A plus left as it is would be read
    // as a space by a form decoder.
    EXPECT_EQ(sent.body, "client_id=" + clientID
                             + "&code=c%2Fo%2Bde%20\xC3\xA9"
                               "&code_verifier=ver~i.fier_-"
                               "&grant_type=authorization_code"
                               "&redirect_uri=http%3A%2F%2Flocalhost%3A1457%2Fauth%2Fcallback");
}

TEST_F(TokenClientTest, RefreshPostsItsThreeFieldsAndAcceptsPartialAnswers)
{
    server.enqueue(LoopbackResponse::json(200, R"({"access_token":"access"})"));
    // Fields missing from a refresh answer stay empty and are not an error, so the caller can tell
    // which tokens were replaced.
    EXPECT_EQ(runTask(client.refresh("refresh token", CancellationToken())),
              (ChatGPTTokenRefreshResponse{.accessToken = "access"}));
    EXPECT_EQ(server.requests().at(0).body,
              "client_id=" + clientID + "&grant_type=refresh_token&refresh_token=refresh%20token");
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "codex_cli_rs/0.0.0 (Orvane)");

    // An expires_in of null counts as missing, and a refresh without a new access token is still
    // accepted.
    server.enqueue(LoopbackResponse::json(200, R"({"id_token":"i","refresh_token":"r","expires_in":null})"));
    EXPECT_EQ(runTask(client.refresh("r0", CancellationToken())),
              (ChatGPTTokenRefreshResponse{.idToken = "i", .refreshToken = "r"}));
}

TEST_F(TokenClientTest, SuccessAnswersMustBeTheGrantsJSON)
{
    const auto invalid = ChatGPTTokenClientError::invalidResponse();
    // The valid rows show that expires_in may be missing, null or a fraction, and that 299 is
    // still a success. The others fail on a missing id_token, a token or lifetime of the wrong
    // type, text that is not JSON, or an empty body.
    const struct {
        int status;
        std::string body;
        std::optional<double> expiresIn; // of a good answer
        bool valid;
    } exchanges[] = {
        {200, R"({"id_token":"i","access_token":"a","refresh_token":"r"})", std::nullopt, true},
        {200, R"({"id_token":"i","access_token":"a","refresh_token":"r","expires_in":null})", std::nullopt, true},
        {299, R"({"id_token":"i","access_token":"a","refresh_token":"r","expires_in":0.5})", 0.5, true},
        {200, R"({"access_token":"a","refresh_token":"r","expires_in":60})", std::nullopt, false},
        {200, R"({"id_token":"i","access_token":5,"refresh_token":"r"})", std::nullopt, false},
        {200, R"({"id_token":"i","access_token":"a","refresh_token":"r","expires_in":"60"})", std::nullopt, false},
        {200, "not json", std::nullopt, false},
        {200, "", std::nullopt, false},
    };
    for (const auto& c : exchanges) {
        SCOPED_TRACE(c.body);
        server.enqueue(LoopbackResponse::json(c.status, c.body));
        if (c.valid) {
            EXPECT_EQ(runTask(exchange()), (ChatGPTTokenResponse{"i", "a", "r", c.expiresIn}));
        } else {
            EXPECT_EQ(failure(exchange()), invalid);
        }
    }
    // A refresh answer needs at least one token: {} and a lone expires_in are refused. So are a
    // lone null, a token that is a number, and an array in place of the object.
    for (const char* body :
         {"{}", R"({"expires_in":60})", R"({"access_token":null})", R"({"refresh_token":5})", "[]"}) {
        SCOPED_TRACE(body);
        server.enqueue(LoopbackResponse::json(200, body));
        EXPECT_EQ(failure(client.refresh("r", CancellationToken())), invalid);
    }
}

TEST_F(TokenClientTest, RefusalsKeepTheStatusAndTheStartOfTheBody)
{
    // The mixed letter case is deliberate: the code must be recognised as a permanent failure
    // whatever its case.
    const std::string reused = R"({"error":"Refresh_Token_Reused"})";
    server.enqueue(LoopbackResponse::json(400, reused));
    const auto refused = failure(client.refresh("r", CancellationToken()));
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, ChatGPTTokenClientError::server(400, reused));
    EXPECT_EQ(refused->description(), "ChatGPT sign-in failed with HTTP status 400.");
    EXPECT_TRUE(refused->isPermanentRefreshFailure());

    // A 401 is permanent by its status alone, even with a body that cannot be parsed.
    server.enqueue(LoopbackResponse::json(401, "no json here"));
    EXPECT_TRUE(failure(client.refresh("r", CancellationToken()))->isPermanentRefreshFailure());
    // With status 400 the error code decides, and invalid_grant is not treated as permanent.
    server.enqueue(LoopbackResponse::json(400, R"({"error":"invalid_grant"})"));
    EXPECT_FALSE(failure(client.refresh("r", CancellationToken()))->isPermanentRefreshFailure());

    // The body would pass as a good answer, so this shows that the status is judged before the
    // tokens are read.
    server.enqueue(LoopbackResponse::json(300, R"({"id_token":"i","access_token":"a","refresh_token":"r"})"));
    EXPECT_EQ(failure(exchange()),
              ChatGPTTokenClientError::server(300, R"({"id_token":"i","access_token":"a","refresh_token":"r"})"));

    // A long body keeps its first 65,536 bytes, also when they arrive in pieces...
    const std::string prefix(65'535, 'x');
    // After 40,000 and 25,535 x's, y is byte 65,536 and the last to be kept; z and the rest are
    // dropped.
    server.enqueue(LoopbackResponse{.status = 500}
                       .send(prefix.substr(0, 40'000))
                       .send(prefix.substr(40'000) + "yz" + std::string(10'000, 'w')));
    EXPECT_EQ(failure(exchange()), ChatGPTTokenClientError::server(500, prefix + "y"));
    // ...and none of it when they end inside a character.
    server.enqueue(LoopbackResponse{.status = 500}.send(prefix + "\xC3\xA9 and more"));
    // The cut falls between \xC3 and \xA9, so the kept bytes are not valid UTF-8 and the whole
    // text is given up. The models client differs here: it puts U+FFFD in place of the broken
    // byte.
    EXPECT_EQ(failure(exchange()), ChatGPTTokenClientError::server(500, ""));
}

// A redirected grant is refused where it was sent: the refresh token goes nowhere else.
TEST_F(TokenClientTest, ARedirectedGrantIsARefusalAndItsTargetHearsNothing)
{
    LoopbackHttpServer elsewhere;
    // These two redirects keep the method and the body, so following one would post the refresh
    // token again to the new address.
    for (const int status : {307, 308}) {
        server.enqueue(LoopbackResponse::json(status, "").header("Location", elsewhere.baseUrl() + "/oauth/token"));
        EXPECT_EQ(failure(client.refresh("secret refresh token", CancellationToken())),
                  ChatGPTTokenClientError::server(status, ""));
    }
    // The error alone would not show this: the second server must not have received a request at
    // all.
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(TokenClientTest, AStallPastTheInactivityLimitIsATransportTimeout)
{
    // A client of its own with a short limit, so the test need not wait out the fixture's 5 s.
    HTTPChatGPTTokenClient impatient{transport, 300ms, server.baseUrl() + "/oauth/token"};
    // Announces 100 bytes, sends 12 and then keeps the connection open in silence, so the body can
    // neither finish nor end early.
    server.enqueue(
        LoopbackResponse{.status = 200, .headers = {{"Content-Length", "100"}}}.send(R"({"id_token":)").stall());
    const auto started = std::chrono::steady_clock::now();
    try {
        runTask(impatient.exchange("code", "verifier", ChatGPTOAuthEndpoints::redirectURI(), CancellationToken()));
        ADD_FAILURE() << "the stalled exchange succeeded";
    } catch (const HTTPTransportError& error) {
        EXPECT_TRUE(std::holds_alternative<HTTPTransportError::TimedOut>(error.reason()));
    }
    // Under the fixture's 5 s, which shows that the 300 ms given to this client was the limit in
    // force.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

TEST_F(TokenClientTest, CancellingTheCallAbortsTheRequest)
{
    server.enqueue(LoopbackResponse{.status = 200}.stall());
    CancellationToken token;
    // The lambda must outlive the coroutine, which reads its captures from it, so it is a named
    // variable and not a temporary.
    const auto cancelWhileWaiting = [&]() -> QCoro::Task<> {
        auto call = client.refresh("r", token);
        // Waits until the request has arrived, so that the cancel meets a call that is waiting for
        // its answer.
        EXPECT_TRUE(co_await server.waitForRequests(1));
        token.cancel();
        co_await std::move(call);
    };
    EXPECT_THROW(runTask(cancelWhileWaiting()), CancellationError);
    // Confirms from the server's side that the connection was closed and not left open behind the
    // error.
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 5s)));
}
