/*
 * Drives the Notion client over real HTTP against a loopback server. A test queues a canned reply,
 * calls createPage, and checks both what came back and what the server received; the redirecting
 * transport records the address the client asked for, then the Qt transport carries the request to
 * the local server. Results and described errors are flattened into one string, so a table can
 * compare them alike. A reply has to be queued before the call that consumes it.
 */
#include "LoopbackHttpServer.h"
#include "RedirectingHTTPTransport.h"
#include "RunTask.h"

#include "NotionAPIKit/HTTPNotionClient.h"
#include "NotionAPIKit/NotionClientError.h"
#include "Support/CancellationError.h"
#include "Support/JsonEncodingError.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

// The new page's ID, or "!" and the error's description.
QCoro::Task<std::string> pageOutcome(QCoro::Task<std::string> call)
{
    // Only a DescribedError turns into text. An exception of another type passes through, so it
    // fails the test instead of looking like an expected answer.
    try {
        co_return co_await std::move(call);
    } catch (const DescribedError& error) {
        co_return "!" + error.description();
    }
}

// QCoro tasks start as soon as they are created, so `call` is already sending when this coroutine
// waits for the request. The token is taken by value and still cancels that call, so the test
// relies on copies sharing their state.
QCoro::Task<bool> cancelledWhileStalled(LoopbackHttpServer& server, QCoro::Task<std::string> call,
                                        CancellationToken token)
{
    const bool arrived = co_await server.waitForRequests(1);
    token.cancel();
    try {
        co_await std::move(call);
    } catch (const CancellationError&) {
        // True needs both halves: the request reached the server, and awaiting the call threw
        // CancellationError. A call that returns normally ends in false.
        co_return arrived;
    }
    co_return false;
}

class HTTPNotionClientTest : public testing::Test {
protected:
    std::string create(LoopbackResponse response)
    {
        server.enqueue(std::move(response));
        return runTask(pageOutcome(client.createPage(request, key, CancellationToken())));
    }

    LoopbackHttpServer server;
    QtNetworkHTTPTransport network;
    // Holds references to members declared above it, as the client does to this one. Keep the
    // declaration order: it builds them first and destroys them last.
    RedirectingHTTPTransport transport{network, server.baseUrl()};
    HTTPNotionClient client{transport};
    const std::string key = "ntn_secret_0123";
    NotionPageRequest request{"01234567-89ab-cdef-abcd-ef0123456789", "Notes / ideas", "# Hi\n\n\u65e5\u672c a/b"};
};

} // namespace

TEST_F(HTTPNotionClientTest, PostsTheExactBodyAndHeadersAndReturnsTheIdAsSent)
{
    EXPECT_EQ(
        create(LoopbackResponse::json(200, R"({"object":"page","id":"59833787-2CF9-4FDF-8782-E53DB20768A5","x":1})")),
        "59833787-2CF9-4FDF-8782-E53DB20768A5");
    EXPECT_EQ(transport.requestedURLs, std::vector<std::string>{"https://api.notion.com/v1/pages"});
    const auto& sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/pages");
    EXPECT_EQ(sent.header("Authorization"), "Bearer ntn_secret_0123");
    EXPECT_EQ(sent.header("Notion-Version"), "2026-03-11");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    std::vector<std::string> ours;
    for (const auto& [name, value] : sent.headers) {
        if (name == "Authorization" || name == "Notion-Version" || name == "Content-Type") {
            ours.push_back(name);
        }
    }
    // Comparing the whole list proves the names' case, their order and that none is sent twice,
    // which a lookup by name would not show.
    EXPECT_EQ(ours, (std::vector<std::string>{"Authorization", "Notion-Version", "Content-Type"}));
    // Byte for byte: the slashes stay unescaped, the newlines become \n, and the non-ASCII
    // characters travel as plain UTF-8.
    EXPECT_EQ(sent.body,
              "{\"parent\":{\"page_id\":\"01234567-89ab-cdef-abcd-ef0123456789\"},\"properties\":{\"title\":{\"title\":"
              "[{\"type\":\"text\",\"text\":{\"content\":\"Notes / ideas\"}}]}},\"markdown\":\"# Hi\\n\\n\u65e5\u672c "
              "a/b\"}");
}

TEST_F(HTTPNotionClientTest, ReportsEveryUnusableAnswer)
{
    struct Case {
        const char* name;
        LoopbackResponse response;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"400 with a message",
         LoopbackResponse::json(
             400, R"({"object":"error","status":400,"code":"validation_error","message":"Title is too long."})"),
         "!Notion: Title is too long."},
        {"502 not JSON", LoopbackResponse::json(502, "<html>Bad gateway</html>"), "!Notion request failed (HTTP 502)."},
        {"401 not in UTF-8", LoopbackResponse::json(401, "{\"message\":\"\xff\xfe\"}"),
         "!Notion request failed (HTTP 401)."},
        {"200 without id", LoopbackResponse::json(200, R"({"object":"page"})"),
         "!Notion returned an unexpected response."},
        {"200 with a numeric id", LoopbackResponse::json(200, R"({"id":42})"),
         "!Notion returned an unexpected response."},
        {"200 with a list", LoopbackResponse::json(200, R"([{"id":"a"}])"), "!Notion returned an unexpected response."},
        {"200 not JSON", LoopbackResponse::json(200, "ok"), "!Notion returned an unexpected response."},
        {"299 is success", LoopbackResponse::json(299, R"({"id":"p-299"})"), "p-299"},
        {"300 is refused", LoopbackResponse::json(300, R"({"id":"p-300"})"), "!Notion request failed (HTTP 300)."},
        {"a redirect is not followed",
         LoopbackResponse::json(307, R"({"message":"moved"})").header("Location", server.baseUrl() + "/v1/elsewhere"),
         "!Notion: moved"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(create(testCase.response), testCase.expected);
    }
    // One request per case also proves that the 307 was not followed: a second request to the
    // Location would make the count one too high.
    EXPECT_EQ(server.requests().size(), cases.size());
}

TEST_F(HTTPNotionClientTest, KeepsTheRefusedBodyAsTextAndReadsNoMoreThanTheLimit)
{
    const auto refusal = [&](std::string body) -> NotionClientError {
        server.enqueue(LoopbackResponse::json(400, std::move(body)));
        try {
            runTask(client.createPage(request, key, CancellationToken()));
        } catch (const NotionClientError& error) {
            return error;
        }
        ADD_FAILURE() << "not refused";
        return NotionClientError::invalidResponse();
    };
    EXPECT_EQ(refusal("{\"code\":\"x\"}\n").reason(),
              NotionClientError::Reason(NotionClientError::Server{400, "{\"code\":\"x\"}\n"}));
    // 0xFF cannot occur in UTF-8, so the body is dropped whole while the status 400 is kept.
    EXPECT_EQ(refusal("\xff{}").reason(), NotionClientError::Reason(NotionClientError::Server{400, ""}));
    const auto huge = refusal(std::string(3 * HTTPNotionClient::replyLimit, 'x'));
    EXPECT_EQ(std::get<NotionClientError::Server>(huge.reason()).body.size(), HTTPNotionClient::replyLimit);

    // Valid JSON, but longer than the limit by its own wrapping. Cut at the limit it loses its
    // closing quote and brace, so a 200 still ends as an unexpected response.
    const std::string padded = R"({"id":"p","padding":")" + std::string(HTTPNotionClient::replyLimit, ' ') + "\"}";
    EXPECT_EQ(create(LoopbackResponse::json(200, padded)), "!Notion returned an unexpected response.");
}

TEST_F(HTTPNotionClientTest, SendsNothingForTextThatIsNotUtf8)
{
    // 0xC3 opens a two-byte sequence and 0x28 cannot continue it, so encoding the body fails
    // before the transport is asked for anything.
    EXPECT_THROW(runTask(client.createPage(NotionPageRequest("p", "t", "\xC3\x28"), key, CancellationToken())),
                 JsonEncodingError);
    EXPECT_TRUE(transport.requestedURLs.empty());
}

TEST_F(HTTPNotionClientTest, CancellingAStalledReplyClosesTheConnection)
{
    LoopbackResponse stalled;
    stalled.framing = LoopbackResponse::Framing::chunked;
    stalled.header("Content-Type", "application/json").send(R"({"id":)").stall();
    server.enqueue(stalled);
    CancellationToken token;
    EXPECT_TRUE(runTask(cancelledWhileStalled(server, client.createPage(request, key, token), token)));
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 5s)));
}
