/*
 * Pins the exact JSON text of a request and the headers that go with it. The body is compared as a
 * string, so member order, spacing and escaping count along with the values. Headers are compared
 * as an ordered list, which shows both their spelling and that setting a name again replaces it.
 */
#include "ChatGPTAuthKit/ChatGPTCodexRequestHeaders.h"
#include "ChatGPTAuthKit/ChatGPTResponsesRequest.h"
#include "Support/HTTPRequest.h"
#include "Support/JsonStyle.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

TEST(ChatGPTResponsesRequest, WritesEveryMemberInDeclarationOrder)
{
    // Empty instructions are still written, and without an image the content holds a single text
    // part.
    EXPECT_EQ(declarationOrderJson(ChatGPTResponsesRequest("gpt-5.6-sol", "", "Hi").toJson()),
              R"({"model":"gpt-5.6-sol","store":false,"stream":true,"instructions":"",)"
              R"("input":[{"type":"message","role":"user","content":[{"type":"input_text","text":"Hi"}]}],)"
              R"("include":["reasoning.encrypted_content"]})");
}

TEST(ChatGPTResponsesRequest, ImageFollowsTheTextAndTextPassesOnlyThroughEscaping)
{
    // Outer blanks, UTF-8 letters and the raw U+2028 survive unchanged; only quotes, the newline
    // and the tab are escaped. The slashes of the image URL stay as they are.
    const ChatGPTResponsesRequest request("m", "Be \"brief\".\n", "  Gr\xc3\xbc\xc3\x9f\te \xe2\x80\xa8 ",
                                          "data:image/png;base64,iVBORw0KGgo=");
    EXPECT_EQ(declarationOrderJson(request.toJson()),
              "{\"model\":\"m\",\"store\":false,\"stream\":true,\"instructions\":\"Be \\\"brief\\\".\\n\","
              "\"input\":[{\"type\":\"message\",\"role\":\"user\",\"content\":["
              "{\"type\":\"input_text\",\"text\":\"  Gr\xc3\xbc\xc3\x9f\\te \xe2\x80\xa8 \"},"
              "{\"type\":\"input_image\",\"image_url\":\"data:image/png;base64,iVBORw0KGgo=\"}]}],"
              "\"include\":[\"reasoning.encrypted_content\"]}");
}

TEST(ChatGPTCodexRequestHeaders, SetsTheIdentifyingHeadersOncePerName)
{
    HTTPRequest request;
    request.setHeader("authorization", "Bearer old");
    ChatGPTCodexRequestHeaders::apply(request, "first", "account-1");
    // Empty values overwrite the earlier ones rather than being skipped, which leaves "Bearer "
    // with its blank. The lower-case name set at the start is replaced too, so four headers remain
    // and none is doubled.
    ChatGPTCodexRequestHeaders::apply(request, "", "");
    EXPECT_EQ(request.headers, (std::vector<HTTPRequest::Header>{{"Authorization", "Bearer "},
                                                                 {"ChatGPT-Account-ID", ""},
                                                                 {"originator", "codex_cli_rs"},
                                                                 {"User-Agent", "codex_cli_rs/0.0.0 (Orvane)"}}));

    HTTPRequest anonymous;
    ChatGPTCodexRequestHeaders::applyUserAgent(anonymous);
    EXPECT_EQ(anonymous.headers, (std::vector<HTTPRequest::Header>{{"User-Agent", "codex_cli_rs/0.0.0 (Orvane)"}}));
}
