#include "ChatGPTAuthKit/ChatGPTCallbackParser.h"
#include "ChatGPTAuthKit/HTTPCallbackRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(HTTPCallbackRequest, RequestTargetOfTheFirstNonEmptyLine)
{
    struct Case {
        std::string raw;
        std::optional<std::string> target;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"GET /auth/callback?code=a&state=b HTTP/1.1\r\nHost: localhost\r\n\r\n", "/auth/callback?code=a&state=b"},
        {"\r\n\r\n\nGET /x HTTP/1.1\r\n", "/x"},
        {"GET /x HTTP/1.1", "/x"},
        {"\xE2\x80\xA8GET /x HTTP/1.1\xC2\x85Host: h", "/x"},
        {"\vGET /x HTTP/1.1\fHost: h", "/x"},
        {"GET   /x  HTTP/1.1\r\n", "/x"},
        {"GET /x HTTP/1.0\r\n", "/x"},
        {"GET /a%20b?q=%2F HTTP/1.1", "/a%20b?q=%2F"},
        {"", none},
        {"\r\n\r\n", none},
        {"GET\t/x\tHTTP/1.1", none},
        {"GET /x HTTP/1.1 extra", none},
        {"get /x HTTP/1.1", none},
        {"POST /x HTTP/1.1", none},
        {"GET /x HTTP/2", none},
        {"GET http://localhost:1455/x HTTP/1.1", none},
        {"GET //x HTTP/1.1", none},
        {"GET /x#frag HTTP/1.1", none},
        {"GET /x", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(HTTPCallbackRequest::requestTarget(c.raw), c.target);
    }
}

TEST(ChatGPTCallbackParser, MatchesOnlyTheLoopbackCallback)
{
    const struct {
        const char* url;
        bool matches;
    } cases[] = {
        {"http://localhost:1455/auth/callback", true},       {"http://localhost:1457/auth/callback?code=a#x", true},
        {"http://LOCALHOST:1455/auth/callback", true},       {"http://localhost:1456/auth/callback", false},
        {"http://localhost/auth/callback", false},           {"http://localhost:80/auth/callback", false},
        {"http://localhost:1455/auth/callback/", false},     {"http://localhost:1455/Auth/Callback", false},
        {"http://user@localhost:1455/auth/callback", false}, {"http://user:secret@localhost:1455/auth/callback", false},
        {"https://localhost:1455/auth/callback", false},     {"http://127.0.0.1:1455/auth/callback", false},
        {"http://localhost:70000/auth/callback", false},     {"not a url at all", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ChatGPTCallbackParser::matches(QUrl(QString::fromUtf8(c.url))), c.matches);
    }
    // A listener on other ports matches on those alone.
    const std::vector<std::uint16_t> listenerPorts{40000};
    EXPECT_TRUE(ChatGPTCallbackParser::matches(QUrl("http://localhost:40000/auth/callback?code=c"), listenerPorts));
    EXPECT_FALSE(ChatGPTCallbackParser::matches(QUrl("http://localhost:1455/auth/callback"), listenerPorts));
    EXPECT_FALSE(ChatGPTCallbackParser::matches(QUrl("http://localhost:40000/auth/other"), listenerPorts));
}

TEST(ChatGPTCallbackParser, ReadsTheCodeOrTheFirstFailureThatApplies)
{
    using Error = ChatGPTCallbackError;
    using Result = std::expected<ChatGPTAuthorizationCode, ChatGPTCallbackError>;
    const auto code = [](std::string text) { return Result(ChatGPTAuthorizationCode{std::move(text)}); };
    const auto failure = [](ChatGPTCallbackError error) { return Result(std::unexpected(std::move(error))); };
    const std::string base = "http://localhost:1455/auth/callback";
    const struct {
        std::string query;
        Result expected;
    } cases[] = {
        {"?code=abc&state=S", code("abc")},
        {"?state=S&code=a%2Bb+c%20d&extra=1&extra=2", code("a+b+c d")},
        {"?state=S&code=%20abc%20", code(" abc ")},
        {"?state=S&code=abc&error=", code("abc")},
        {"?state=S&state=S&code=abc", failure(Error::malformedResponse())},
        {"?state=S&code=a&code=b", failure(Error::malformedResponse())},
        {"?state=X&error=e&error=e", failure(Error::malformedResponse())},
        {"?state=S&error=e&error_description=a&error_description=b", failure(Error::malformedResponse())},
        {"?code=abc", failure(Error::stateMismatch())},
        {"?state=&code=abc", failure(Error::stateMismatch())},
        {"?state&code=abc", failure(Error::stateMismatch())},
        {"?state=s&code=abc", failure(Error::stateMismatch())},
        {"?state=X&error=access_denied", failure(Error::stateMismatch())},
        {"", failure(Error::stateMismatch())},
        {"?state=S&error=access_denied&error_description=%20%20Denied%20by%20user%0A",
         failure(Error::serverError("Denied by user"))},
        {"?state=S&error=access_denied&error_description=%20%0A%09&code=abc",
         failure(Error::serverError("access_denied"))},
        {"?state=S&error=%20", failure(Error::serverError(" "))},
        {"?state=S&error=%20bad%20", failure(Error::serverError(" bad "))},
        {"?state=S", failure(Error::missingCode())},
        {"?state=S&code=", failure(Error::missingCode())},
        {"?state=S&code", failure(Error::missingCode())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ChatGPTCallbackParser::parse(QUrl(QString::fromStdString(base + c.query)), "S"), c.expected);
    }
    EXPECT_EQ(ChatGPTCallbackParser::parse(QUrl("http://localhost:1457/auth/callback?state=S&code=c"), "S"), code("c"));
    EXPECT_EQ(ChatGPTCallbackParser::parse(QUrl("http://localhost:1456/auth/callback?state=S&code=c"), "S"),
              failure(Error::invalidRedirect()));
}
