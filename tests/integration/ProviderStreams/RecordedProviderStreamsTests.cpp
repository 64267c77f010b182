/*
 * Checks that streamed AI answers come out as the expected text and end, whatever path their bytes
 * take. A Recording pairs a response body with what should come of it; a transport or a loopback
 * server plays the body, and Connection picks the adapter by name and returns its event stream.
 * The stream is drained into a list of strings whose last entry tells the end, and expectDelivered
 * compares that list with the Recording. Two tests load their recordings from disk and the third
 * writes them in code, but all share this check. Every run builds its own transport and
 * Connection, so no state passes between runs.
 */
#include "AITranscripts.h"
#include "LoopbackHttpServer.h"
#include "RunTask.h"

#include "ChatGPTAuthKit/HTTPChatGPTResponsesClient.h"
#include "ChatGPTSubscriptionModel/ChatGPTSubscriptionAIModel.h"
#include "ClaudeModel/ClaudeAIModel.h"
#include "ClaudeModel/HTTPClaudeMessagesClient.h"
#include "GeminiModel/GeminiAIModel.h"
#include "GeminiModel/HTTPGeminiInteractionsClient.h"
#include "OpenAICompatibleKit/HTTPOpenAICompatibleClient.h"
#include "OpenAICompatibleModel/OpenAICompatibleAIModel.h"
#include "fake/ManualClock.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>

// Answers recorded from the real services (see the README beside each folder of
// tests/fixtures/provider-streams), fed to the real client and adapter of each connection:
// whole, one byte at a time, in random pieces, and once over loopback HTTP. The person must
// get the whole answer, in order, once, and the right end.

namespace {

namespace fs = std::filesystem;

// Below this lies one folder for each connection name in loadRecordings, holding streams.json and
// the body files it lists.
const fs::path recordings = ORVANE_PROVIDER_STREAMS_DIR;

// The hand-written cases below fill this by position, so the order of the fields matters. There
// `file` is only a label for the failure trace, and no file of that name is read.
struct Recording {
    std::string connection;
    std::string file;
    std::string body;
    std::string text;
    // "completed", "completed:length", "completed:contentFilter", or "error:" and the
    // service's own message.
    std::string end;
};

// A file that cannot be opened yields an empty string, not an error. For a manifest the JSON
// parser then throws; for a body, the comparison with the expected text has to catch it.
std::string readFile(const fs::path& path)
{
    // Binary mode keeps the line endings as recorded, since they are part of the stream the
    // clients parse.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::vector<Recording> loadRecordings()
{
    std::vector<Recording> loaded;
    for (const char* connection : {"openai", "openrouter", "claude", "gemini", "chatgpt"}) {
        // A folder missing from the list above is never read, so a new connection needs its name
        // there as well as a manifest here. at() and get() throw on a missing or mistyped field,
        // which fails the test instead of skipping the entry.
        const auto manifest = nlohmann::json::parse(readFile(recordings / connection / "streams.json"));
        for (const auto& stream : manifest.at("streams")) {
            const auto file = stream.at("file").get<std::string>();
            loaded.push_back({connection, file, readFile(recordings / connection / file),
                              stream.at("text").get<std::string>(), stream.at("end").get<std::string>()});
        }
    }
    return loaded;
}

// Answers every request with status 200 and the body cut into the given pieces, each one read.
class PiecewiseTransport final : public HTTPTransport {
public:
    // Set this before the request is sent: send() copies the pieces at that moment, and later
    // changes do not reach a body already made.
    std::vector<std::string> pieces;

    QCoro::Task<HTTPResponse> send(HTTPRequest, CancellationToken token) override
    {
        HTTPResponse response;
        response.statusCode = 200;
        // The lambda holds its own copy of the pieces, so the body does not depend on this
        // transport's member, and a second request would get the whole body again.
        response.body = AsyncStream<std::string>::make(
            [pieces = pieces](auto continuation, auto) { return play(pieces, continuation); }, token);
        co_return response;
    }

private:
    // The pieces come by value because a coroutine keeps its parameters in its own frame. A
    // reference into the lambda's capture could dangle if the lambda were gone before the body had
    // been played.
    static QCoro::Task<> play(std::vector<std::string> pieces, AsyncStream<std::string>::Continuation continuation)
    {
        for (auto& piece : pieces) {
            continuation.yield(std::move(piece));
        }
        // With no co_await in the body, this statement is what makes the function a coroutine.
        co_return;
    }
};

// Hands out the same credential whatever the flag says, so the ChatGPT connection needs no
// sign-in.
class FixedCredential final : public ChatGPTCredentialProviding {
public:
    QCoro::Task<ChatGPTCredential> credential(bool) override { co_return ChatGPTCredential{"access", "account"}; }
};

// The connection's real client and adapter over `transport`, reaching `baseURL`.
class Connection {
public:
    // All four clients are built whatever the name, and stream() uses one of them. The chat
    // completions client takes no address here; its URL goes along with the connection details in
    // stream(). The transport must outlive this object, so the tests declare it first.
    Connection(const std::string& name, HTTPTransport& transport, const std::string& baseURL)
        : name_(name), chatCompletions_(transport),
          claude_(transport, std::chrono::seconds(10), baseURL + "/v1/messages"),
          gemini_(transport, std::chrono::seconds(10), baseURL + "/v1beta/interactions?alt=sse"),
          responses_(transport, std::chrono::seconds(10), baseURL + "/backend-api/codex/responses"),
          chatCompletionsURL_(baseURL + "/v1/chat/completions")
    {
    }

    // The model is kept in a member so that it is still there while the returned stream is read. A
    // second call would replace the model behind the first stream, so the tests call this once for
    // each Connection.
    AsyncStream<AIModelEvent> stream()
    {
        AIModelRequest request;
        request.messages = {AIMessage::text(AIMessage::Role::system, "Summarize."),
                            AIMessage::text(AIMessage::Role::user, "Copied text")};
        const AIModelCapabilities text{AIModelCapabilities::textStreaming};
        // Both names share one adapter, URL and key; only the names in the descriptor differ.
        if (name_ == "openai" || name_ == "openrouter") {
            model_ = std::make_unique<OpenAICompatibleAIModel>(
                AIModelDescriptor{name_, name_, "model", text},
                OpenAICompatibleConnection{chatCompletionsURL_, "key", {}}, chatCompletions_);
        } else if (name_ == "claude") {
            model_ =
                std::make_unique<ClaudeAIModel>(AIModelDescriptor{"Claude", "claude", "model", text}, "key", claude_);
        } else if (name_ == "gemini") {
            model_ = std::make_unique<GeminiAIModel>(AIModelDescriptor{"Google Gemini", "gemini", "model", text}, "key",
                                                     gemini_);
        } else {
            // Any name not matched above lands here, so a misspelt connection would run as
            // ChatGPT.
            model_ = std::make_unique<ChatGPTSubscriptionAIModel>(AIModelDescriptor{"ChatGPT", "openAI", "model", text},
                                                                  credential_, responses_, clock_);
        }
        return model_->stream(std::move(request), CancellationToken());
    }

private:
    std::string name_;
    HTTPOpenAICompatibleClient chatCompletions_;
    HTTPClaudeMessagesClient claude_;
    HTTPGeminiInteractionsClient gemini_;
    HTTPChatGPTResponsesClient responses_;
    std::string chatCompletionsURL_;
    FixedCredential credential_;
    ManualClock clock_;
    // Declared last, so it is destroyed first, before the clients, the credential and the clock
    // that were handed to it.
    std::unique_ptr<AIModel> model_;
};

// What the person got: the text of every delta joined, and how the stream ended.
struct Delivered {
    std::string text;
    std::string end;
};

// Expects the text deltas first and the end as the last entry: {"Half ", "answer", "<completed>"}
// gives the text "Half answer" and the end "<completed>".
Delivered delivered(const std::vector<std::string>& transcript)
{
    Delivered result;
    // Written as index + 1 < size because size() - 1 would wrap around to a huge number for an
    // empty transcript.
    for (std::size_t index = 0; index + 1 < transcript.size(); ++index) {
        result.text += transcript[index];
    }
    // The placeholder matches no expected end, so an empty transcript fails even where the
    // expected text is empty too.
    result.end = transcript.empty() ? "<nothing>" : transcript.back();
    return result;
}

void expectDelivered(const Recording& recording, const std::vector<std::string>& transcript)
{
    const auto got = delivered(transcript);
    EXPECT_EQ(got.text, recording.text);
    if (recording.end.starts_with("error:")) {
        // A failed stream's last entry starts with "!". The message is searched for inside it, not
        // compared whole, so the entry may carry more words around it. substr(6) drops "error:",
        // leaving "The request failed." of "error:The request failed."
        EXPECT_TRUE(got.end.starts_with("!")) << got.end;
        EXPECT_NE(got.end.find(recording.end.substr(6)), std::string::npos) << got.end;
        return;
    }
    const std::map<std::string, std::string> ends = {{"completed", "<completed>"},
                                                     {"completed:length", "<completed: length>"},
                                                     {"completed:contentFilter", "<completed: content filter>"}};
    // at() throws for an end not in the map, so a typo in a manifest fails the test.
    EXPECT_EQ(got.end, ends.at(recording.end));
}

// The seed is fixed, so a failing cut comes back on the next run with the same standard library.
std::vector<std::string> randomPieces(const std::string& body, unsigned seed)
{
    std::mt19937 generator(seed);
    // The lower bound of 1 keeps every step moving forward; a length of 0 would add empty pieces.
    std::uniform_int_distribution<std::size_t> size(1, 48);
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start < body.size();) {
        const std::size_t length = size(generator);
        // substr stops at the end of the body. With 100 bytes and lengths 40, 35 and 48, the
        // pieces hold 40, 35 and 25 bytes, and start reaches 123, which ends the loop.
        pieces.push_back(body.substr(start, length));
        start += length;
    }
    return pieces;
}

// The hardest cut: it splits every multi-byte UTF-8 character, line ending and event, so the
// client has to carry unfinished input from one piece to the next.
std::vector<std::string> bytes(const std::string& body)
{
    std::vector<std::string> pieces;
    for (const char byte : body) {
        pieces.emplace_back(1, byte);
    }
    return pieces;
}

} // namespace

TEST(RecordedProviderStreams, EveryConnectionDeliversTheWholeAnswerAndItsEndHoweverTheBodyArrives)
{
    const auto all = loadRecordings();
    // Without a minimum, empty manifests would leave the loops nothing to check and the test would
    // pass.
    ASSERT_GE(all.size(), 30u);
    for (const auto& recording : all) {
        using Cut = std::function<std::vector<std::string>(const std::string&)>;
        const std::pair<std::string, Cut> cuts[] = {
            {"whole", [](const std::string& body) { return std::vector{body}; }},
            {"one byte at a time", bytes},
            {"random pieces 1", [](const std::string& body) { return randomPieces(body, 1); }},
            {"random pieces 2", [](const std::string& body) { return randomPieces(body, 2); }},
            {"random pieces 3", [](const std::string& body) { return randomPieces(body, 3); }},
        };
        for (const auto& [cutName, cut] : cuts) {
            SCOPED_TRACE(recording.connection + "/" + recording.file + ", " + cutName);
            PiecewiseTransport transport;
            transport.pieces = cut(recording.body);
            // The host is never contacted, as the transport ignores the request; names under
            // .invalid are reserved and do not resolve.
            Connection connection(recording.connection, transport, "http://provider.invalid");
            expectDelivered(recording, runTask(modelTranscript(connection.stream())));
        }
    }
}

TEST(RecordedProviderStreams, EveryConnectionDeliversTheAnswerOverLoopbackHTTP)
{
    for (const auto& recording : loadRecordings()) {
        SCOPED_TRACE(recording.connection + "/" + recording.file);
        LoopbackHttpServer server;
        // Sent as the network cuts it: pieces of a few hundred bytes, as chunks of their own.
        std::vector<std::string> chunks;
        // A body of 700 bytes goes out as chunks of 300, 300 and 100.
        for (std::size_t start = 0; start < recording.body.size(); start += 300) {
            chunks.push_back(recording.body.substr(start, 300));
        }
        // The answer is queued before the stream is started, so it is ready when the request
        // arrives.
        server.enqueue(LoopbackResponse::sse(std::move(chunks)));
        QtNetworkHTTPTransport transport;
        Connection connection(recording.connection, transport, server.baseUrl());
        expectDelivered(recording, runTask(modelTranscript(connection.stream())));
    }
}

// Ends the services cut short that no public recording shows, written as each service words them.
TEST(RecordedProviderStreams, AnswersCutShortCompleteWithTheirReasonOnEveryConnection)
{
    // finishReason goes into the JSON as it stands: pass null bare, and a reason with its own
    // quotes, as in "\"length\"".
    const auto chatChunk = [](std::string_view content, std::string_view finishReason) {
        return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + std::string(content)
               + "\"},\"finish_reason\":" + std::string(finishReason) + "}]}\n\n";
    };
    const auto responsesIncomplete = [](std::string_view reason) {
        return "event: response.output_text.delta\ndata: "
               "{\"type\":\"response.output_text.delta\",\"delta\":\"Half\"}\n\n"
               "event: response.incomplete\ndata: "
               "{\"type\":\"response.incomplete\",\"response\":{\"status\":\"incomplete\","
               "\"incomplete_details\":{\"reason\":\""
               + std::string(reason) + "\"}}}\n\n";
    };
    // The ends follow from small differences in the bodies. A later "stop" overrides an earlier
    // "length", so that answer counts as complete. An unknown ChatGPT reason is named in the
    // error, and a missing one gives the general message. The Claude refusal has no message_stop,
    // so it ends as an error despite its stop reason. For Gemini, "First ", "words" and ", then
    // more" join into the expected text, while the thought step and the image add nothing.
    const std::vector<Recording> cases = {
        {"openrouter", "length", chatChunk("Half", "null") + chatChunk("", "\"length\"") + "data: [DONE]\n\n", "Half",
         "completed:length"},
        {"openai", "content filter", chatChunk("Half", "\"content_filter\"") + "data: [DONE]\n\n", "Half",
         "completed:contentFilter"},
        {"openai", "stop after a length",
         chatChunk("Half", "\"length\"") + chatChunk("", "\"stop\"") + "data: [DONE]\n\n", "Half", "completed"},
        {"chatgpt", "content filter", responsesIncomplete("content_filter"), "Half", "completed:contentFilter"},
        {"chatgpt", "an unknown reason", responsesIncomplete("something_new"), "Half",
         "error:Incomplete response: something_new"},
        {"chatgpt", "no reason",
         "event: response.output_text.delta\ndata: {\"type\":\"response.output_text.delta\",\"delta\":\"Half\"}\n\n"
         "event: response.incomplete\ndata: {\"type\":\"response.incomplete\",\"response\":{\"status\":"
         "\"incomplete\"}}\n\n",
         "Half", "error:The request failed."},
        {"claude", "the context window",
         "data: "
         "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Half\"}}\n\n"
         "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"model_context_window_exceeded\"}}\n\n"
         "data: {\"type\":\"message_stop\"}\n\n",
         "Half", "completed:length"},
        {"claude", "refusal without a message stop",
         "data: "
         "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Half\"}}\n\n"
         "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"refusal\"}}\n\n",
         "Half", "error:ended the response before reporting completion"},
        {"gemini", "first words in the step's start and a thought step's summary hidden",
         "data: "
         "{\"event_type\":\"step.start\",\"index\":0,\"step\":{\"type\":\"thought\",\"summary\":[{\"type\":\"text\","
         "\"text\":\"Thinking\"}],\"content\":[{\"type\":\"text\",\"text\":\"hidden\"}]}}\n\n"
         "data: "
         "{\"event_type\":\"step.start\",\"index\":1,\"step\":{\"type\":\"model_output\",\"content\":[{\"type\":"
         "\"text\","
         "\"text\":\"First \"},{\"type\":\"image\"},{\"type\":\"text\",\"text\":\"words\"}]}}\n\n"
         "data: {\"event_type\":\"step.delta\",\"index\":1,\"delta\":{\"type\":\"text\",\"text\":\", then more\"}}\n\n"
         "data: {\"event_type\":\"interaction.completed\",\"interaction\":{\"status\":\"completed\"}}\n\n",
         "First words, then more", "completed"},
    };
    for (const auto& recording : cases) {
        SCOPED_TRACE(recording.connection + ": " + recording.file);
        PiecewiseTransport transport;
        // One piece is enough here, since the first test already varies the cuts.
        transport.pieces = {recording.body};
        Connection connection(recording.connection, transport, "http://provider.invalid");
        expectDelivered(recording, runTask(modelTranscript(connection.stream())));
    }
}
