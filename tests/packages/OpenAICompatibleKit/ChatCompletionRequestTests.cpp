/*
 * Checks the JSON body of a streaming chat completion request and the equality of its messages. A
 * request is built from a model, a system text, a user text and, in some rows, an image address,
 * and gives a system message followed by a user message. Without an image the user content is a
 * plain string; with one it is an array of a text part and an image part. Bodies are compared as
 * whole strings, so member order and escaping count too.
 */
#include "OpenAICompatibleKit/ChatCompletionRequest.h"

#include "Support/JsonEncodingError.h"
#include "Support/JsonStyle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using Message = ChatCompletionRequest::Message;
using Part = Message::ContentPart;

TEST(ChatCompletionRequest, WritesTheExactBodyForBothForms)
{
    struct Case {
        const char* name;
        ChatCompletionRequest request;
        std::string body;
    };
    // An empty prompt beside an image keeps its text part, so the image stays the second element.
    // Quotes, backslashes and control characters are escaped, while slashes, Cyrillic and emoji
    // are written as they are.
    const Case cases[] = {
        {"text only", ChatCompletionRequest("gpt-4o-mini", "Summarize the text.", "Hello there"),
         R"({"model":"gpt-4o-mini","messages":[{"role":"system","content":"Summarize the text."},)"
         R"({"role":"user","content":"Hello there"}],"stream":true})"},
        {"with image",
         ChatCompletionRequest("gpt-4o", "Describe.", "What is this?", "data:image/png;base64,iVBORw0KGgo="),
         R"({"model":"gpt-4o","messages":[{"role":"system","content":"Describe."},)"
         R"({"role":"user","content":[{"type":"text","text":"What is this?"},)"
         R"({"type":"image_url","image_url":{"url":"data:image/png;base64,iVBORw0KGgo="}}]}],"stream":true})"},
        {"empty texts are sent, not left out", ChatCompletionRequest("m", "", ""),
         R"({"model":"m","messages":[{"role":"system","content":""},{"role":"user","content":""}],"stream":true})"},
        {"empty prompt still gives two parts", ChatCompletionRequest("m", "", "", "https://example.com/a.png"),
         R"({"model":"m","messages":[{"role":"system","content":""},{"role":"user","content":[{"type":"text","text":""},)"
         R"({"type":"image_url","image_url":{"url":"https://example.com/a.png"}}]}],"stream":true})"},
        {"escaping and non-Latin text",
         ChatCompletionRequest("openai/gpt-4o", "Say \"hi\" \\ back\n\t\x01",
                               "\u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \U0001F600 a/b"),
         "{\"model\":\"openai/gpt-4o\",\"messages\":[{\"role\":\"system\",\"content\":\"Say \\\"hi\\\" \\\\ "
         "back\\n\\t\\u0001\"},"
         "{\"role\":\"user\",\"content\":\"\u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \U0001F600 "
         "a/b\"}],\"stream\":true}"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(declarationOrderJson(test.request.toJson()), test.body);
        EXPECT_EQ(test.request.messages().size(), 2u);
        EXPECT_EQ(test.request.messages()[0].role(), Message::Role::system);
        EXPECT_EQ(test.request.messages()[1].role(), Message::Role::user);
        EXPECT_TRUE(test.request.stream());
    }
}

TEST(ChatCompletionRequest, TextThatIsNotUtf8CannotBeWritten)
{
    // 28 cannot follow C3 in UTF-8. Building a request with such text is allowed; the exception
    // comes when the body is made.
    const ChatCompletionRequest request("m", "ok", "broken \xC3\x28");
    EXPECT_THROW(declarationOrderJson(request.toJson()), JsonEncodingError);
}

TEST(ChatCompletionRequest, MessagesCompareContentKindPartsAndOrder)
{
    const Message text(Message::Role::user, "hi");
    // The same text as above, but held as a list of one part. The two must differ, since one is
    // written as a string and the other as an array.
    const Message oneTextPart(Message::Role::user, std::vector<Part>{{Part::Text{"hi"}}});
    const Message oneImagePart(Message::Role::user, std::vector<Part>{{Part::ImageURL{"hi"}}});
    const Message textThenImage(Message::Role::user, std::vector<Part>{{Part::Text{"a"}}, {Part::ImageURL{"b"}}});
    // The same parts in reverse, to show that order counts in the comparison.
    const Message imageThenText(Message::Role::user, std::vector<Part>{{Part::ImageURL{"b"}}, {Part::Text{"a"}}});

    EXPECT_EQ(text, Message(Message::Role::user, "hi"));
    EXPECT_NE(text, Message(Message::Role::system, "hi"));
    EXPECT_NE(text, oneTextPart);
    EXPECT_NE(oneTextPart, oneImagePart);
    EXPECT_NE(textThenImage, imageThenText);
    EXPECT_EQ(textThenImage, Message(Message::Role::user, std::vector<Part>{{Part::Text{"a"}}, {Part::ImageURL{"b"}}}));

    EXPECT_EQ(ChatCompletionRequest("m", "s", "u"), ChatCompletionRequest("m", "s", "u"));
    EXPECT_NE(ChatCompletionRequest("m", "s", "u"), ChatCompletionRequest("n", "s", "u"));
    // An image address changes the user content from a string to parts, so the two requests differ
    // although their texts agree.
    EXPECT_NE(ChatCompletionRequest("m", "s", "u"), ChatCompletionRequest("m", "s", "u", "data:,"));
    EXPECT_EQ(ChatCompletionRequest("m", "s", "u", "data:,"), ChatCompletionRequest("m", "s", "u", "data:,"));
}

TEST(ChatCompletionRequest, AnyMixOfPartsIsWrittenInOrder)
{
    // A system message may hold parts too, and an image may come first: the parts are written in
    // the order given, without moving text to the front.
    const Message message(
        Message::Role::system,
        std::vector<Part>{{Part::ImageURL{"data:image/jpeg;base64,/9j/"}}, {Part::Text{"a"}}, {Part::Text{"b"}}});
    EXPECT_EQ(declarationOrderJson(message.toJson()),
              R"({"role":"system","content":[{"type":"image_url","image_url":{"url":"data:image/jpeg;base64,/9j/"}},)"
              R"({"type":"text","text":"a"},{"type":"text","text":"b"}]})");
}
