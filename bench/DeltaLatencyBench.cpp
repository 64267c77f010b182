// How long one streamed delta takes from the moment the server writes it on loopback
// until the consumer has it: through the HTTP transport alone, and through the whole
// chain (transport, chat-completions client, model adapter, runtime). The difference
// is what the layers add per delta.

#include "AIRuntimeKit/SingleTurnAIRuntime.h"
#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "OpenAICompatibleModel/OpenAICompatibleAIModel.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A server that answers one request with a chunked event stream whose chunks the
// benchmark writes when it chooses.
class StreamingServer {
public:
    StreamingServer()
    {
        // Port 0 lets the system pick a free port, which url() reads back with serverPort().
        if (!server_.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("cannot listen on loopback");
        }
        // The server has no thread of its own: its handlers run only while the benchmark's thread
        // is inside an event loop.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            socket_ = server_.nextPendingConnection();
            QObject::connect(socket_, &QTcpSocket::readyRead, [this] {
                request_ += socket_->readAll().toStdString();
                // The request head may arrive over several reads, so the text is gathered until
                // its blank line shows up. The flag keeps later reads, such as the body, from
                // sending a second response head.
                if (!answered_ && request_.find("\r\n\r\n") != std::string::npos) {
                    answered_ = true;
                    socket_->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                   "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                    socket_->flush();
                }
            });
        });
    }

    std::string url() const
    {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/v1/chat/completions";
    }

    // Needs a connected socket whose response head has gone out, since a chunk written earlier
    // would land ahead of the status line.
    void writeChunk(const std::string& bytes)
    {
        char size[32];
        // Chunked encoding puts the length in hexadecimal before the data: 26 bytes give "1a" and
        // a line break.
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        socket_->write(size);
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_->write("\r\n");
        // Hands the bytes to the socket now instead of at the next turn of the event loop, which
        // would add to the measured time.
        socket_->flush();
    }

    void waitUntilAnswered()
    {
        while (!answered_) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    std::string request_;
    bool answered_ = false;
};

// The closing blank line ends the event, so one chunk carries exactly one complete delta.
const std::string deltaFrame = "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":"
                               "[{\"index\":0,\"delta\":{\"content\":\"a few words \"},\"finish_reason\":null}]}\n\n";

using Clock = std::chrono::steady_clock;

void TransportOnly(benchmark::State& state)
{
    StreamingServer server;
    QtNetworkHTTPTransport transport;
    HTTPRequest request;
    request.url = server.url();
    request.method = "POST";
    request.body = "{}";
    // Waiting runs a nested event loop, in which the server on this same thread can accept the
    // connection and answer.
    auto response = QCoro::waitFor(transport.send(request, CancellationToken()));
    for (auto _ : state) {
        const auto start = Clock::now();
        server.writeChunk(deltaFrame);
        auto chunk = QCoro::waitFor(response.body.next());
        // UseManualTime takes the time from here, in seconds: a 150 µs delta is reported as
        // 0.00015.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(chunk);
    }
}

void WholeChain(benchmark::State& state)
{
    StreamingServer server;
    QtNetworkHTTPTransport transport;
    HTTPOpenAICompatibleClient client(transport);
    SingleTurnAIRuntime runtime;
    auto model = std::make_shared<OpenAICompatibleAIModel>(
        AIModelDescriptor{"OpenAI", "openAI", "gpt-5.4", {AIModelCapabilities::textStreaming}},
        OpenAICompatibleConnection{server.url(), "sk-bench", {}}, client);
    AIModelRequest request;
    request.messages = {AIMessage::text(AIMessage::Role::system, "Summarize."),
                        AIMessage::text(AIMessage::Role::user, "Source")};
    auto run = runtime.run(std::move(request), model, CancellationToken());
    // Nothing has been pulled from the run yet, so this relies on run() sending the request by
    // itself; otherwise the loop would not end.
    server.waitUntilAnswered();
    for (auto _ : state) {
        const auto start = Clock::now();
        server.writeChunk(deltaFrame);
        auto event = QCoro::waitFor(run.next());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // An ended run or another kind of event would time something other than a delta, so the
        // measurement stops with an error.
        if (!event || !std::holds_alternative<AIRunEvent::TextDelta>(event->value)) {
            state.SkipWithError("expected a text delta");
            break;
        }
    }
}

} // namespace

// Each repetition calls the function again with a fresh server and connection, then times 2000
// deltas on it. Both benchmarks use the same settings, so their aggregates can be subtracted.
BENCHMARK(TransportOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(WholeChain)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
