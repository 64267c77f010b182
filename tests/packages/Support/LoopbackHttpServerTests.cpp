/*
 * Exercises the loopback HTTP server with real clients over the local interface, in two ways.
 * exchange sends raw bytes over a plain socket, so that the recorded request and the framing of
 * the answer can be compared to the byte. follow drives a QNetworkReply and collects what it
 * delivers. Both are coroutines, and runTask brings them to their end before a test looks at the
 * outcome. Responses are queued or a handler is set before the request goes out, and the stall
 * tests end a transfer from inside the read callback.
 */
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What a client saw of one response. The reads stay apart so that a test can tell whether the body
// came in parts; body() joins them where the content alone matters.
struct ClientOutcome {
    std::vector<std::string> reads;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no status line arrived, since converting the absent attribute gives 0 as well.
    int status = 0;
    std::string contentType;

    std::string body() const
    {
        std::string joined;
        for (const auto& read : reads) {
            joined += read;
        }
        return joined;
    }
};

// Follows one reply to its end, keeping every read apart; `onRead` sees the reply after
// each read.
QCoro::Task<ClientOutcome> follow(QNetworkReply* rawReply, std::function<void(QNetworkReply&)> onRead = {})
{
    // Takes over the reply, which Qt leaves to the caller to delete. onRead is a by-value
    // parameter and so lives in the coroutine frame, which lets the lambda below capture it by
    // reference across suspensions.
    const std::unique_ptr<QNetworkReply> reply(rawReply);
    ClientOutcome outcome;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        // Stored before onRead runs, because onRead may abort the reply or destroy the server, and
        // the bytes read so far still have to count.
        outcome.reads.push_back(reply->readAll().toStdString());
        if (onRead) {
            onRead(*reply);
        }
    });
    const bool finished = co_await qCoro(reply.get()).waitForFinished(10s);
    // EXPECT and not ASSERT: a fatal assertion contains a plain return, which a coroutine may not
    // have. After a timeout the function therefore goes on and returns what it has.
    EXPECT_TRUE(finished);
    // Picks up bytes that no readyRead handler has taken. An aborted reply is closed and cannot be
    // read, hence the check with isOpen.
    if (const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray(); !rest.isEmpty()) {
        outcome.reads.push_back(rest.toStdString());
    }
    outcome.error = reply->error();
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
    co_return outcome;
}

// Sends `pieces` over a plain socket, each after the server had time to read the one
// before, and returns every byte of the answer up to the server's close.
QCoro::Task<std::string> exchange(LoopbackHttpServer& server, std::vector<std::string> pieces)
{
    QTcpSocket socket;
    std::string answer;
    // The answer may begin while the loop below is still writing or sleeping, so it is gathered
    // from the signal and not after the loop.
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll().toStdString(); });
    const bool connected = co_await qCoro(socket).connectToHost(QHostAddress(QHostAddress::LocalHost), server.port(),
                                                                QIODevice::ReadWrite, 5s);
    EXPECT_TRUE(connected);
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) {
            // Only gives the server the chance to read a partial request; the checks
            // hold either way.
            co_await QCoro::sleepFor(20ms);
            EXPECT_TRUE(server.requests().empty()) << "recorded before the body was complete";
        }
        socket.write(pieces[index].data(), static_cast<qint64>(pieces[index].size()));
        // Hands the bytes to the system at once; otherwise Qt could hold this piece back and send
        // it together with the next.
        socket.flush();
    }
    // The server's close marks the end of the answer, whatever its framing. The time limit turns a
    // server that never closes into a failure instead of a hang.
    const bool disconnected = co_await qCoro(socket).waitForDisconnected(5s);
    EXPECT_TRUE(disconnected);
    // Takes what is still buffered after the close; this adds nothing if the handler has already
    // read it all.
    answer += socket.readAll().toStdString();
    co_return answer;
}

} // namespace

TEST(LoopbackHttpServer, RecordsTheRequestExactlyAndPlaysTheBodyInItsFraming)
{
    using Framing = LoopbackResponse::Framing;
    // The blanks around "a b" show whether header values are trimmed, and the lower-case name
    // shows whether spelling is kept. The body has 11 bytes, 5 in the first piece and 6 in the
    // second. It contains CR LF itself, so a line break cannot be taken for its end.
    const std::string head = "POST /v1/chat?stream=true HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Trace:  a b \r\n"
                             "content-length: 11\r\n\r\n";
    const std::string answerHead = "HTTP/1.1 201 Created\r\nX-Answer: 1\r\n";
    struct Case {
        Framing framing;
        bool drop;
        std::string expected;
    };
    // Each case plays ab, an empty piece and cde. Content-Length counts 5 bytes even if the drop
    // comes after two. Chunked framing writes the sizes 2 and 3 and then the closing chunk of size
    // 0, which a dropped answer lacks.
    const std::vector<Case> cases{
        {Framing::contentLength, false, answerHead + "Content-Length: 5\r\nConnection: close\r\n\r\nabcde"},
        {Framing::chunked, false,
         answerHead + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n2\r\nab\r\n3\r\ncde\r\n0\r\n\r\n"},
        {Framing::closeDelimited, false, answerHead + "Connection: close\r\n\r\nabcde"},
        // The drop leaves the body short of its declared length, its last chunk, or an orderly close.
        {Framing::contentLength, true, answerHead + "Content-Length: 5\r\nConnection: close\r\n\r\nab"},
        {Framing::chunked, true, answerHead + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n2\r\nab\r\n"},
        {Framing::closeDelimited, true, answerHead + "Connection: close\r\n\r\nab"},
    };
    for (const auto& [framing, drop, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "framing " << static_cast<int>(framing) << (drop ? ", dropped" : ""));
        LoopbackHttpServer server;
        LoopbackResponse response{.status = 201, .headers = {{"X-Answer", "1"}}, .framing = framing};
        // The empty piece must not be written as a chunk: size 0 would end the chunked body before
        // cde.
        response.send("ab").send("");
        if (drop) {
            // The drop is placed between the pieces, so ab still goes out and cde does not.
            response.drop();
        }
        server.enqueue(response.send("cde"));

        EXPECT_EQ(runTask(exchange(server, {head + "{\"a\":", "\r\n1}\r\n"})), expected);
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(server.requests().size(), 1u);
        // headers holds the trimmed value "a b", while raw keeps the blanks around it exactly as
        // sent.
        EXPECT_EQ(server.requests()[0],
                  (LoopbackRecordedRequest{
                      .method = "POST",
                      .target = "/v1/chat?stream=true",
                      .headers = {{"Host", "127.0.0.1"}, {"X-Trace", "a b"}, {"content-length", "11"}},
                      .body = "{\"a\":\r\n1}\r\n",
                      .raw = head + "{\"a\":\r\n1}\r\n",
                  }));
        // The name was sent in lower case, so this lookup has to ignore case.
        EXPECT_EQ(server.requests()[0].header("Content-Length"), "11");
        // The server ends the connection in all six cases, so none of them may count as closed by
        // the client.
        EXPECT_EQ(server.clientClosedConnectionCount(), 0u);
        EXPECT_EQ(server.openConnectionCount(), 0);
    }
}

TEST(LoopbackHttpServer, StreamsAChunkedEventStreamAsItIsPlayed)
{
    LoopbackHttpServer server;
    // The pause separates the two events by 200 ms, so that the first can reach the client while
    // the response is still open.
    server.enqueue(LoopbackResponse::sse({"data: {\"n\":1}\n\n"}).pause(200ms).send("data: [DONE]\n\n"));
    QNetworkAccessManager network;
    // Starts as true, so that the test also fails when no read happens at all. Once false it is
    // left alone, and a later read cannot set it back.
    bool finishedAtFirstRead = true;

    const auto outcome =
        runTask(follow(network.get(QNetworkRequest(server.url("/v1/stream"))), [&](QNetworkReply& reply) {
            if (finishedAtFirstRead) {
                finishedAtFirstRead = reply.isFinished();
            }
        }));

    EXPECT_EQ(outcome.error, QNetworkReply::NoError);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.contentType, "text/event-stream");
    ASSERT_FALSE(outcome.reads.empty());
    EXPECT_EQ(outcome.reads.front(), "data: {\"n\":1}\n\n");
    EXPECT_FALSE(finishedAtFirstRead);
    // The joined body is compared and not the number of reads, since the network decides how the
    // bytes are grouped.
    EXPECT_EQ(outcome.body(), "data: {\"n\":1}\n\ndata: [DONE]\n\n");
    EXPECT_EQ(server.clientClosedConnectionCount(), 0u);
}

TEST(LoopbackHttpServer, AnswersWithTheHandlerOnceTheQueueIsEmpty)
{
    LoopbackHttpServer server;
    // The queued response has to win over the handler, although the handler is already set when
    // the first request arrives.
    server.enqueue(LoopbackResponse::json(200, R"({"first":true})"));
    server.setHandler([](const LoopbackRecordedRequest& request) {
        // The answer is built from the request's body, so finding boom in it shows that the
        // handler was given the second request.
        return LoopbackResponse::json(500, R"({"error":{"message":")" + request.body + R"("}})");
    });
    QNetworkAccessManager network;
    QNetworkRequest request(server.url("/v1/chat"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");

    // The first transfer is over before the second begins, which fixes the request that takes the
    // queued response.
    const auto first = runTask(follow(network.post(request, QByteArray("one"))));
    const auto second = runTask(follow(network.post(request, QByteArray("boom"))));

    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body(), R"({"first":true})");
    // Qt reports status 500 as an error of the reply, yet its body can still be read.
    EXPECT_EQ(second.error, QNetworkReply::InternalServerError);
    EXPECT_EQ(second.status, 500);
    EXPECT_EQ(second.contentType, "application/json");
    EXPECT_EQ(second.body(), R"({"error":{"message":"boom"}})");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].method, "POST");
    EXPECT_EQ(server.requests()[1].target, "/v1/chat");
    EXPECT_EQ(server.requests()[1].header("content-type"), "application/json");
    EXPECT_EQ(server.requests()[1].body, "boom");
}

TEST(LoopbackHttpServer, NoticesWhenTheClientAbortsAStalledTransfer)
{
    LoopbackHttpServer server;
    // After the first event the response stays open, so the transfer does not end by itself and
    // the abort has something to cut short.
    server.enqueue(LoopbackResponse::sse({"data: one\n\n"}).stall());
    QNetworkAccessManager network;

    const auto outcome = runTask(
        follow(network.get(QNetworkRequest(server.url("/v1/stream"))), [](QNetworkReply& reply) { reply.abort(); }));

    EXPECT_EQ(outcome.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(outcome.body(), "data: one\n\n");
    // The server learns of the abort through its own socket, later than the client, so the test
    // waits before it asks for the result.
    EXPECT_TRUE(runTask(server.waitForClientClose(1, 5s)));
    EXPECT_TRUE(server.clientClosedConnection(0));
    EXPECT_EQ(server.openConnectionCount(), 0);
}

TEST(LoopbackHttpServer, GoingAwayEndsStalledTransfersAndPendingWaits)
{
    // Held by pointer so that the callback below can destroy the server in the middle of a
    // transfer.
    auto server = std::make_unique<LoopbackHttpServer>();
    server->enqueue(LoopbackResponse::sse({"data: one\n\n"}).stall());
    QNetworkAccessManager network;
    // Asks for two requests while the test sends one, so this wait cannot be met. It has to end
    // with the server and not after its 30 seconds.
    auto pendingWait = server->waitForRequests(2, 30s);
    const auto started = std::chrono::steady_clock::now();

    // The address is taken before the transfer starts, and the server goes away at the first read.
    // The client's stalled reply has to end through that alone.
    const auto outcome = runTask(
        follow(network.get(QNetworkRequest(server->url("/v1/stream"))), [&](QNetworkReply&) { server.reset(); }));

    EXPECT_EQ(outcome.body(), "data: one\n\n");
    EXPECT_FALSE(runTask(std::move(pendingWait)));
    // Ten seconds is the limit inside follow and well below the 30 of the pending wait, so passing
    // means that neither ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}
