/*
 * Checks how a chat completion stream is decoded into events, wherever the body is cut. Text goes
 * in through feed, which gives the events of the frames it completes; flush then gives those of a
 * last frame without its blank line. decodeInPieces makes both calls and keeps the two results
 * apart in Decoded, which the tables compare with expected lists. The tests go from framing to the
 * lines within a frame and the JSON of one chunk, and end with reusing a flushed decoder.
 */
#include "OpenAICompatibleKit/ChatCompletionSSEDecoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using Event = ChatCompletionStreamEvent;

namespace {

Event decodedDelta(std::string text)
{
    return {Event::TextDelta{std::move(text)}};
}

Event failed(std::string message)
{
    return {Event::Failed{std::move(message)}};
}

Event finished(std::string reason)
{
    return {Event::FinishReason{std::move(reason)}};
}

const Event decodedCompleted{Event::Completed{}};
const Event ignored{Event::Ignored{}};
// Expected where a choice finishes with "error" but brings no message of its own.
const std::string modelStopped = "The model stopped with an error.";

// content goes into the JSON as it is, so it must already be escaped: a quote or a line feed in it
// would break the chunk.
std::string chunkWithContent(const std::string& content)
{
    return R"({"id":"chatcmpl-1","object":"chat.completion.chunk","created":1700000000,"model":"gpt-4o-mini",)"
           R"("choices":[{"index":0,"delta":{"content":")"
           + content + R"("},"logprobs":null,"finish_reason":null}]})";
}

// What a decoder gave for a whole body: the events of every feed, then the flush.
struct Decoded {
    std::vector<Event> events;
    std::vector<Event> flushed;
    // Both lists count: an event that comes at flush when feed should have given it makes the
    // values unequal.
    bool operator==(const Decoded&) const = default;
};

void PrintTo(const Event& event, std::ostream* out)
{
    std::visit(
        [&](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            // A plain if would compile all branches for each case and need text, message and
            // reason in all of them. The last branch catches what is left, so a new case would
            // print as ignored.
            if constexpr (std::is_same_v<Case, Event::TextDelta>) {
                *out << "textDelta(\"" << value.text << "\")";
            } else if constexpr (std::is_same_v<Case, Event::Failed>) {
                *out << "failed(\"" << value.message << "\")";
            } else if constexpr (std::is_same_v<Case, Event::FinishReason>) {
                *out << "finishReason(\"" << value.reason << "\")";
            } else if constexpr (std::is_same_v<Case, Event::Completed>) {
                *out << "completed";
            } else {
                *out << "ignored";
            }
        },
        event.value);
}

// GoogleTest finds this by argument-dependent lookup, as it stands in the namespace of Decoded,
// and uses it to show both values when a comparison fails.
void PrintTo(const Decoded& decoded, std::ostream* out)
{
    *out << "events [";
    for (const auto& event : decoded.events) {
        PrintTo(event, out);
        *out << " ";
    }
    *out << "] flush [";
    for (const auto& event : decoded.flushed) {
        PrintTo(event, out);
        *out << " ";
    }
    *out << "]";
}

Decoded decodeInPieces(const std::vector<std::string>& pieces)
{
    // A decoder keeps unfinished text between calls, so each body gets its own.
    ChatCompletionSSEDecoder decoder;
    Decoded decoded;
    for (const auto& piece : pieces) {
        for (auto& event : decoder.feed(piece)) {
            decoded.events.push_back(std::move(event));
        }
    }
    // Called after the last piece; before that it would hand out a frame that is still growing.
    decoded.flushed = decoder.flush();
    return decoded;
}

// Gives one piece even for an empty body; the three cutters below then give none, and the decoder
// is only flushed.
std::vector<std::string> whole(const std::string& body)
{
    return {body};
}

// As the client hands the body over: each piece ends after a line feed.
std::vector<std::string> perLine(const std::string& body)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = body.find('\n', start);
        // The line feed belongs to its piece. For "a\nb" the first find gives 1, so the length is
        // 2 and start moves to 2; the next find fails, and the rest is taken.
        const std::size_t length = end == std::string::npos ? std::string::npos : end + 1 - start;
        lines.push_back(body.substr(start, length));
        // npos + 1 wraps to 0, which would start over without end, so a missing line feed has to
        // set start to the size.
        start = end == std::string::npos ? body.size() : end + 1;
    }
    return lines;
}

std::vector<std::string> byteAtATime(const std::string& body)
{
    std::vector<std::string> bytes;
    for (const char byte : body) {
        bytes.emplace_back(1, byte);
    }
    return bytes;
}

std::vector<std::string> threeBytesAtATime(const std::string& body)
{
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start < body.size(); start += 3) {
        // substr stops at the end of the body, so 7 bytes give pieces of 3, 3 and 1.
        pieces.push_back(body.substr(start, 3));
    }
    return pieces;
}

// The blank line completes the frame, so its events come from feed and flush has none left.
Decoded decodeFrame(const std::string& payload)
{
    return decodeInPieces({"data: " + payload + "\n\n"});
}

} // namespace

TEST(ChatCompletionSSEDecoder, GivesTheSameEventsHoweverTheBodyIsCut)
{
    struct Case {
        const char* name;
        std::string body;
        Decoded expected;
    };
    // A blank line ends a frame, as LF LF or CR LF CR LF. CR CR only ends lines: the two [DONE]
    // lines of that row stay in one frame, join to a payload that is neither the marker nor JSON,
    // and come out of flush as ignored. Data lines are joined by a line feed, which JSON allows
    // between tokens but not raw inside a string, so the split "joined" is ignored. U+2028, U+2029
    // and U+0085 do not end lines, and a malformed chunk does not stop later ones.
    const Case cases[] = {
        {"a typical stream",
         "data: " + chunkWithContent("") + "\n\n" + "data: " + chunkWithContent("Hello") + "\n\n"
             + "data: " + chunkWithContent(" w\u00f6rld \U0001F600") + "\n\n"
             + R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" + "\n\n" + "data: [DONE]\n\n",
         {{ignored, decodedDelta("Hello"), decodedDelta(" w\u00f6rld \U0001F600"), finished("stop"), decodedCompleted},
          {}}},
        {"CR LF line ends",
         "data: " + chunkWithContent("Hi") + "\r\n\r\n: keep-alive\r\n\r\ndata: [DONE]\r\n\r\n",
         {{decodedDelta("Hi"), decodedCompleted}, {}}},
        {"both separators mixed, cut at whichever comes first",
         "data: " + chunkWithContent("A") + "\r\n\r\ndata: " + chunkWithContent("B")
             + "\n\ndata: " + chunkWithContent("C") + "\r\n\r\n",
         {{decodedDelta("A"), decodedDelta("B"), decodedDelta("C")}, {}}},
        {"comments and other fields are passed over",
         ": OPENROUTER PROCESSING\n\nevent: message\nid: 7\nretry: 10\n\nevent: message\nid: 8\ndata: "
             + chunkWithContent("x") + "\n\n",
         {{decodedDelta("x")}, {}}},
        {"Unicode line separators inside a JSON string stay in the text",
         "data: " + chunkWithContent("a\u2028b\u2029c\u0085d") + "\n\n",
         {{decodedDelta("a\u2028b\u2029c\u0085d")}, {}}},
        {"two data lines make one payload",
         "data: {\"choices\":\ndata: [{\"delta\":{\"content\":\"joined\"}}]}\n\n",
         {{decodedDelta("joined")}, {}}},
        {"two data lines split inside a string",
         "data: {\"choices\":[{\"delta\":{\"content\":\"jo\ndata: ined\"}}]}\n\n",
         {{ignored}, {}}},
        {"a malformed chunk is ignored and the stream goes on",
         "data: {\"choices\":[{\"delta\":\n\ndata: " + chunkWithContent("after") + "\n\ndata: [DONE]\n\n",
         {{ignored, decodedDelta("after"), decodedCompleted}, {}}},
        {"[DONE] without a final line break",
         "data: " + chunkWithContent("x") + "\n\ndata: [DONE]",
         {{decodedDelta("x")}, {decodedCompleted}}},
        {"a last chunk without its blank line",
         "data: " + chunkWithContent("tail") + "\n",
         {{}, {decodedDelta("tail")}}},
        {"CR CR does not end a frame", "data: [DONE]\r\rdata: [DONE]\r\r", {{}, {ignored}}},
        {"LF CR LF does not end a frame", "data: [DONE]\n\r\ndata: x\n\n", {{ignored}, {}}},
        {"only line breaks and blanks", "\n\n\r\n\r\n  \n\n\t", {{}, {}}},
        {"an empty body", "", {{}, {}}},
    };
    using Cut = std::function<std::vector<std::string>(const std::string&)>;
    const std::pair<const char*, Cut> cuts[] = {{"whole", whole},
                                                {"per line", perLine},
                                                {"byte at a time", byteAtATime},
                                                {"three bytes at a time", threeBytesAtATime}};
    for (const auto& test : cases) {
        for (const auto& [cutName, cut] : cuts) {
            SCOPED_TRACE(std::string(test.name) + ", " + cutName);
            EXPECT_EQ(decodeInPieces(cut(test.body)), test.expected);
        }
        // Every place a body can be cut in two: inside CR LF pairs, separators and
        // multi-byte characters.
        for (std::size_t split = 0; split <= test.body.size(); ++split) {
            // split runs from 0 up to the size itself, so an empty first or second piece is tried
            // too.
            SCOPED_TRACE(std::string(test.name) + ", cut at " + std::to_string(split));
            // ASSERT ends the test at the first cut that differs; EXPECT could repeat the same
            // failure for each later one.
            ASSERT_EQ(decodeInPieces({test.body.substr(0, split), test.body.substr(split)}), test.expected);
        }
    }
}

// Each frame is run twice, with and without its blank line, to show that flush reads a frame by
// the same rules as feed.
TEST(ChatCompletionSSEDecoder, ReadsTheDataLinesOfAFrame)
{
    struct Case {
        const char* name;
        std::string frame;
        // None: the frame has no data to read, which is not the same as ignored data.
        std::optional<Event> event;
    };
    // White space around the payload is dropped, Unicode blanks included, but the field name has
    // to be exactly "data" at the start of a line. A lone CR starts a new line, so the [DONE]
    // behind it counts; a form feed does not, so the [DONE] behind it belongs to the event field.
    const Case cases[] = {
        {"no blank after the colon", "data:[DONE]", decodedCompleted},
        {"several blanks and trailing blanks", "data:    [DONE] \t ", decodedCompleted},
        {"Unicode blanks around the payload", "data:\u00a0[DONE]\u3000\u2028", decodedCompleted},
        {"lower case", "data: [done]", ignored},
        {"field name in capitals", "Data: [DONE]", std::nullopt},
        {"field name after a blank", " data: [DONE]", std::nullopt},
        {"empty data", "data:   ", std::nullopt},
        {"only a comment", ": ping", std::nullopt},
        {"only an event line", "event: message", std::nullopt},
        {"an event line beside the data", "event: error\ndata: " + chunkWithContent("x"), decodedDelta("x")},
        {"a lone CR ends a line", "event: x\rdata: [DONE]", decodedCompleted},
        {"form feed does not end a line", "event: x\fdata: [DONE]", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<Event> events = test.event ? std::vector{*test.event} : std::vector<Event>{};
        EXPECT_EQ(decodeInPieces({test.frame + "\n\n"}), (Decoded{events, {}}));
        EXPECT_EQ(decodeInPieces({test.frame}), (Decoded{{}, events}));
    }
}

TEST(ChatCompletionSSEDecoder, ReadsChunks)
{
    struct Case {
        const char* name;
        std::string chunk;
        std::vector<Event> events;
    };
    // The chunk's error comes first, then a choice that finishes with "error", then content and
    // reason. An empty chunk error is passed over, while an empty message in a choice's error
    // still gives failed(""). The first content that is not null is used even when empty, so ""
    // followed by "B" is ignored. The reason may come from a later choice than the text, and the
    // text event goes first. A wrong type in a member that is read spoils the whole chunk: "A"
    // followed by 3 gives no text.
    const Case cases[] = {
        {"a full chunk with members it does not read",
         R"({"id":"x","object":"chat.completion.chunk","created":1,"model":"m","system_fingerprint":"fp",)"
         R"("usage":{"total_tokens":3},"choices":[{"index":0,"delta":{"role":"assistant","content":"Hi",)"
         R"("tool_calls":[]},"logprobs":null,"finish_reason":null}]})",
         {decodedDelta("Hi")}},
        {"no choices", R"({"choices":[]})", {ignored}},
        {"an empty object", R"({})", {ignored}},
        {"null members", R"({"choices":null,"error":null})", {ignored}},
        {"empty content", R"({"choices":[{"delta":{"content":""}}]})", {ignored}},
        {"stop without content", R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", {finished("stop")}},
        {"stop with content",
         R"({"choices":[{"delta":{"content":"end"},"finish_reason":"stop"}]})",
         {decodedDelta("end"), finished("stop")}},
        {"length is a reason, not a completion",
         R"({"choices":[{"delta":{},"finish_reason":"length"}]})",
         {finished("length")}},
        {"content filter with the last text",
         R"({"choices":[{"index":0,"delta":{"content":"cut"},"finish_reason":"content_filter"}]})",
         {decodedDelta("cut"), finished("content_filter")}},
        {"the first choice with a reason",
         R"({"choices":[{"delta":{"content":"A"}},{"finish_reason":"length"}]})",
         {decodedDelta("A"), finished("length")}},
        {"error finish drops the content",
         R"({"choices":[{"delta":{"content":"Hi"},"finish_reason":"error"}]})",
         {failed(modelStopped)}},
        {"error finish with the choice's message",
         R"({"choices":[{"delta":{"content":"Hi"},"finish_reason":"error","error":{"message":"overloaded"}}]})",
         {failed("overloaded")}},
        {"error finish with an empty message",
         R"({"choices":[{"finish_reason":"error","error":{"message":""}}]})",
         {failed("")}},
        {"error finish with an error object without message",
         R"({"choices":[{"finish_reason":"error","error":{}}]})",
         {failed(modelStopped)}},
        {"error finish in a later choice",
         R"({"choices":[{"delta":{"content":"A"}},{"finish_reason":"error"}]})",
         {failed(modelStopped)}},
        {"chunk error", R"({"error":{"message":"Rate limit reached","code":429}})", {failed("Rate limit reached")}},
        {"chunk error before a choice's error",
         R"({"error":{"message":"boom"},"choices":[{"finish_reason":"error","error":{"message":"x"}}]})",
         {failed("boom")}},
        {"chunk error with an empty message",
         R"({"error":{"message":""},"choices":[{"delta":{"content":"Hi"}}]})",
         {decodedDelta("Hi")}},
        {"two contents give the first",
         R"({"choices":[{"delta":{"content":"A"}},{"delta":{"content":"B"}}]})",
         {decodedDelta("A")}},
        {"an empty first content", R"({"choices":[{"delta":{"content":""}},{"delta":{"content":"B"}}]})", {ignored}},
        {"a first choice without content",
         R"({"choices":[{"delta":{}},{},{"delta":{"content":null}},{"delta":{"content":"B"}}]})",
         {decodedDelta("B")}},
        {"escapes are decoded",
         R"({"choices":[{"delta":{"content":"a\nb \"q\" \u00e9 \ud83d\ude00"}}]})",
         {decodedDelta("a\nb \"q\" \u00e9 \U0001F600")}},
        {"choices as an object", R"({"choices":{"delta":{"content":"A"}}})", {ignored}},
        {"a choice that is null", R"({"choices":[{"delta":{"content":"A"}},null]})", {ignored}},
        {"content as an array", R"({"choices":[{"delta":{"content":["A"]}}]})", {ignored}},
        {"content as a number in a later choice",
         R"({"choices":[{"delta":{"content":"A"}},{"delta":{"content":3}}]})",
         {ignored}},
        {"finish reason as a number", R"({"choices":[{"delta":{"content":"A"},"finish_reason":1}]})", {ignored}},
        {"error as a string", R"({"error":"bad","choices":[{"delta":{"content":"A"}}]})", {ignored}},
        {"error message as a number", R"({"error":{"message":5},"choices":[{"delta":{"content":"A"}}]})", {ignored}},
        {"delta as a string", R"({"choices":[{"delta":"A"}]})", {ignored}},
        {"an array", R"([{"choices":[]}])", {ignored}},
        {"a string", R"("text")", {ignored}},
        {"text after the object", R"({"choices":[{"delta":{"content":"A"}}]} x)", {ignored}},
        {"a lone surrogate", R"({"choices":[{"delta":{"content":"\ud800"}}]})", {ignored}},
        {"bytes that are not UTF-8", "{\"choices\":[{\"delta\":{\"content\":\"\xC3\x28\"}}]}", {ignored}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(decodeFrame(test.chunk), (Decoded{test.events, {}}));
    }
}

TEST(ChatCompletionSSEDecoder, FlushEmptiesTheDecoder)
{
    ChatCompletionSSEDecoder decoder;
    // The first frame is complete and comes out at once; the second has no blank line and is held.
    EXPECT_EQ(decoder.feed("data: " + chunkWithContent("x") + "\n\ndata: " + chunkWithContent("cut")),
              std::vector{decodedDelta("x")});
    EXPECT_EQ(decoder.flush(), std::vector{decodedDelta("cut")});
    // A second flush finds nothing, so no event is given twice.
    EXPECT_TRUE(decoder.flush().empty());
    // Nothing of the earlier text is left to join the next frame or to skip over.
    EXPECT_EQ(decoder.feed("data: [DONE]\n\n"), std::vector{decodedCompleted});

    // Blanks and line ends, with a lone CR last, hold no data, so neither call gives an event.
    EXPECT_TRUE(decoder.feed(" \r\n \r").empty());
    EXPECT_TRUE(decoder.flush().empty());
}
