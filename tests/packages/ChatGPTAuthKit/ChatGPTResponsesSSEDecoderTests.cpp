#include "ChatGPTAuthKit/ChatGPTResponsesSSEDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Event = ChatGPTResponsesEvent;

Event delta(std::string text)
{
    return {Event::OutputTextDelta{std::move(text)}};
}
Event failed(std::string message)
{
    return {Event::Failed{std::move(message)}};
}
const Event completed{Event::Completed{}};
const Event ignored{Event::Ignored{}};

std::vector<Event> decodeWhole(std::string_view text)
{
    ChatGPTResponsesSSEDecoder decoder;
    auto events = decoder.feed(text);
    if (auto last = decoder.flush()) {
        events.push_back(*last);
    }
    return events;
}

std::vector<Event> decodeByteByByte(std::string_view text)
{
    ChatGPTResponsesSSEDecoder decoder;
    std::vector<Event> events;
    for (const char byte : text) {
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
        std::optional<Event> event;
    } cases[] = {
        {"delta", R"(data: {"type":"response.output_text.delta","delta":"Hi"})", delta("Hi")},
        {"delta with a raw line separator", "data: {\"type\":\"response.output_text.delta\",\"delta\":\"a\xe2\x80\xa8 b\xc2\x85 c\xe2\x80\xa9\"}",
         delta("a\xe2\x80\xa8 b\xc2\x85 c\xe2\x80\xa9")},
        {"delta that is not a string", R"(data: {"type":"response.output_text.delta","delta":3})", ignored},
        {"event and id lines around the data", "event: x\nid: 7\r\n: comment\rdata: {\"type\":\"response.output_text.delta\",\"delta\":\"A\"}",
         delta("A")},
        {"object over two data lines (CR between)", "data: {\"type\":\"response.output_text.delta\",\rdata:  \"delta\":\"B\"}",
         delta("B")},
        {"done marker", "data: [DONE]", completed},
        {"completed", R"(data: {"type":"response.completed","response":{"id":"r"}})", completed},
        {"completed without a response object", R"(data: {"type":"response.completed","response":"r"})",
         failed("ChatGPT returned an invalid completion event.")},
        {"done event", R"(data: {"type":"response.done"})", completed},
        {"failed with the response's error", R"(data: {"type":"response.failed","response":{"error":{"message":"Overloaded"}},"message":"m"})",
         failed("Overloaded")},
        {"error with a top-level error object", R"(data: {"type":"error","error":{"message":"Bad"},"message":"m"})", failed("Bad")},
        {"error with a top-level message", R"(data: {"type":"error","message":"Too long"})", failed("Too long")},
        {"incomplete with a reason", R"(data: {"type":"response.incomplete","response":{"incomplete_details":{"reason":"max_output_tokens"}}})",
         failed("Incomplete response: max_output_tokens")},
        {"incomplete without anything usable", R"(data: {"type":"response.incomplete","response":{"error":{"message":5}}})",
         failed("The request failed.")},
        {"other type", R"(data: {"type":"response.created"})", ignored},
        {"only event and id lines", "event: response.created\nid: 1", std::nullopt},
        {"not JSON", "data: {oops", std::nullopt},
        {"not an object", "data: [1]", std::nullopt},
        {"no string type", R"(data: {"type":1})", std::nullopt},
        {"prefix in another case", R"(Data: {"type":"response.done"})", std::nullopt},
        {"empty data", "data:   ", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ChatGPTResponsesSSEDecoder::parseFrame(testCase.frame), testCase.event);
    }
}

TEST(ChatGPTResponsesSSEDecoder, CutsFramesAtTheEarlierSeparatorWhereverThePiecesEnd)
{
    const std::string body = "data: {\"type\":\"response.output_text.delta\",\"delta\":\"1\"}\n\n"
                             "data: {\"type\":\"response.output_text.delta\",\"delta\":\"2\"}\r\n\r\n"
                             // CR CR and LF CR LF end no frame: these lines are one frame.
                             "event: x\r\r"
                             "data: {\"type\":\"response.output_text.delta\",\n\r\n"
                             "data: \"delta\":\"3\xe2\x80\xa8\"}\n\n"
                             "data: [DONE]\n\n"
                             "data: {\"type\":\"response.output_text.delta\",\"delta\":\"4\"}";
    const std::vector<Event> expected = {delta("1"), delta("2"), delta("3\xe2\x80\xa8"), completed, delta("4")};
    EXPECT_EQ(decodeWhole(body), expected);
    EXPECT_EQ(decodeByteByByte(body), expected);
}

TEST(ChatGPTResponsesSSEDecoder, FlushParsesTheRestUnlessItIsBlank)
{
    ChatGPTResponsesSSEDecoder decoder;
    EXPECT_TRUE(decoder.feed(" \r\n\t").empty());
    EXPECT_EQ(decoder.flush(), std::nullopt);
    EXPECT_TRUE(decoder.feed("data: {\"type\":\"response.done\"}\r\n").empty());
    EXPECT_EQ(decoder.flush(), completed);
    EXPECT_EQ(decoder.flush(), std::nullopt);
}
