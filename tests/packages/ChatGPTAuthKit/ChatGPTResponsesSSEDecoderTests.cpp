/*
 * Checks how a server-sent event stream is turned into typed events. Bytes go in through feed,
 * which returns the events of the frames completed so far; flush then parses what is left when the
 * stream ends. A single frame can also be parsed directly, and the large table uses that to cover
 * the event types. The stream tests decode the same body whole and byte by byte and expect equal
 * results, so the places where the network cuts the data must not matter.
 */
#include "ChatGPTAuthKit/ChatGPTResponsesSSEDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ResponsesStreamEvent = ChatGPTResponsesEvent;

ResponsesStreamEvent responsesStreamDelta(std::string text)
{
    return {ResponsesStreamEvent::OutputTextDelta{std::move(text)}};
}
ResponsesStreamEvent responsesStreamFailed(std::string message)
{
    return {ResponsesStreamEvent::Failed{std::move(message)}};
}
const ResponsesStreamEvent completedResponsesEvent{ResponsesStreamEvent::Completed{}};
const ResponsesStreamEvent ignoredResponsesEvent{ResponsesStreamEvent::Ignored{}};

std::vector<ResponsesStreamEvent> decodeWhole(std::string_view text)
{
    ChatGPTResponsesSSEDecoder decoder;
    auto events = decoder.feed(text);
    // Runs after feed, so an unterminated last frame comes behind the events already collected.
    if (auto last = decoder.flush()) {
        events.push_back(*last);
    }
    return events;
}

// The harshest way to cut a stream: separators and multi-byte characters are all split between
// calls.
std::vector<ResponsesStreamEvent> decodeByteByByte(std::string_view text)
{
    ChatGPTResponsesSSEDecoder decoder;
    std::vector<ResponsesStreamEvent> events;
    for (const char byte : text) {
        // The view covers one loop variable that is gone on the next turn, so the decoder has to
        // keep its own copy of unfinished input.
        for (auto& event : decoder.feed(std::string_view(&byte, 1))) {
            events.push_back(std::move(event));
        }
    }
    if (auto last = decoder.flush()) {
        events.push_back(*last);
    }
    return events;
}

} // namespace

TEST(ChatGPTResponsesSSEDecoder, FrameEvents)
{
    const struct {
        const char* name;
        std::string frame;
        // nullopt means the frame gave no event at all, as with broken JSON or a missing string
        // type. An Ignored event means the type was readable but there was nothing to act on.
        std::optional<ResponsesStreamEvent> event;
    } cases[] = {
        {"delta", R"(data: {"type":"response.output_text.delta","delta":"Hi"})", responsesStreamDelta("Hi")},
        {"delta with a raw line separator",
         "data: {\"type\":\"response.output_text.delta\",\"delta\":\"a\xe2\x80\xa8 b\xc2\x85 c\xe2\x80\xa9\"}",
         responsesStreamDelta("a\xe2\x80\xa8 b\xc2\x85 c\xe2\x80\xa9")},
        {"delta that is not a string", R"(data: {"type":"response.output_text.delta","delta":3})",
         ignoredResponsesEvent},
        {"event and id lines around the data",
         "event: x\nid: 7\r\n: comment\rdata: {\"type\":\"response.output_text.delta\",\"delta\":\"A\"}",
         responsesStreamDelta("A")},
        {"object over two data lines (CR between)",
         "data: {\"type\":\"response.output_text.delta\",\rdata:  \"delta\":\"B\"}", responsesStreamDelta("B")},
        {"done marker", "data: [DONE]", completedResponsesEvent},
        {"completed", R"(data: {"type":"response.completed","response":{"id":"r"}})", completedResponsesEvent},
        {"completed without a response object", R"(data: {"type":"response.completed","response":"r"})",
         responsesStreamFailed("ChatGPT returned an invalid completion event.")},
        {"done event", R"(data: {"type":"response.done"})", completedResponsesEvent},
        {"failed with the response's error",
         R"(data: {"type":"response.failed","response":{"error":{"message":"Overloaded"}},"message":"m"})",
         responsesStreamFailed("Overloaded")},
        {"error with a top-level error object", R"(data: {"type":"error","error":{"message":"Bad"},"message":"m"})",
         responsesStreamFailed("Bad")},
        {"error with a top-level message", R"(data: {"type":"error","message":"Too long"})",
         responsesStreamFailed("Too long")},
        {"incomplete with a reason",
         R"(data: {"type":"response.incomplete","response":{"incomplete_details":{"reason":"max_output_tokens"}}})",
         ResponsesStreamEvent{
             ResponsesStreamEvent::Incomplete{"max_output_tokens", "Incomplete response: max_output_tokens"}}},
        {"incomplete without anything usable",
         R"(data: {"type":"response.incomplete","response":{"error":{"message":5}}})",
         ResponsesStreamEvent{ResponsesStreamEvent::Incomplete{std::nullopt, "The request failed."}}},
        {"other type", R"(data: {"type":"response.created"})", ignoredResponsesEvent},
        {"only event and id lines", "event: response.created\nid: 1", std::nullopt},
        {"not JSON", "data: {oops", std::nullopt},
        {"not an object", "data: [1]", std::nullopt},
        {"no string type", R"(data: {"type":1})", std::nullopt},
        {"prefix in another case", R"(Data: {"type":"response.done"})", std::nullopt},
        {"empty data", "data:   ", std::nullopt},
    };
    // Lines inside a frame end at CR, LF or CR LF only; U+2028, U+2029 and U+0085 stay part of the
    // text. Several data lines are joined before parsing, which lets one object span two of them.
    // For failures, the message of a nested error object is preferred to a top-level message.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ChatGPTResponsesSSEDecoder::parseFrame(testCase.frame), testCase.event);
    }
}

TEST(ChatGPTResponsesSSEDecoder, CutsFramesAtTheEarlierSeparatorWhereverThePiecesEnd)
{
    // Frames end at LF LF or CR LF CR LF, whichever comes first. Looking for CR LF CR LF first
    // would merge deltas 1 and 2 into one frame. Delta 4 has no separator and appears only through
    // flush, which also shows that decoding goes on after [DONE].
    const std::string body = "data: {\"type\":\"response.output_text.delta\",\"delta\":\"1\"}\n\n"
                             "data: {\"type\":\"response.output_text.delta\",\"delta\":\"2\"}\r\n\r\n"
                             // CR CR and LF CR LF end no frame: these lines are one frame.
                             "event: x\r\r"
                             "data: {\"type\":\"response.output_text.delta\",\n\r\n"
                             "data: \"delta\":\"3\xe2\x80\xa8\"}\n\n"
                             "data: [DONE]\n\n"
                             "data: {\"type\":\"response.output_text.delta\",\"delta\":\"4\"}";
    const std::vector<ResponsesStreamEvent> expected = {responsesStreamDelta("1"), responsesStreamDelta("2"),
                                                        responsesStreamDelta("3\xe2\x80\xa8"), completedResponsesEvent,
                                                        responsesStreamDelta("4")};
    EXPECT_EQ(decodeWhole(body), expected);
    EXPECT_EQ(decodeByteByByte(body), expected);
}

TEST(ChatGPTResponsesSSEDecoder, FlushParsesTheRestUnlessItIsBlank)
{
    ChatGPTResponsesSSEDecoder decoder;
    EXPECT_TRUE(decoder.feed(" \r\n\t").empty());
    // Leftover blanks give no event, and the same decoder can be fed again afterwards.
    EXPECT_EQ(decoder.flush(), std::nullopt);
    // One CR LF ends the line but not the frame, so the event is held back until flush.
    EXPECT_TRUE(decoder.feed("data: {\"type\":\"response.done\"}\r\n").empty());
    EXPECT_EQ(decoder.flush(), completedResponsesEvent);
    // The first flush used up the rest, so completion is not reported twice.
    EXPECT_EQ(decoder.flush(), std::nullopt);
}
