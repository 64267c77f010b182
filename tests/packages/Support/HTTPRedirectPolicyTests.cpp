#include "Support/HTTPRedirectPolicy.h"
#include "Support/HTTPRequest.h"

#include <gtest/gtest.h>

#include <string>

TEST(HTTPRedirectPolicy, FollowsOnlyWhatItNames)
{
    const auto none = HTTPRedirectPolicy::followNone();
    const auto sameOrigin = HTTPRedirectPolicy::followSameOrigin();
    const auto trusted = HTTPRedirectPolicy::followTo({"https://downloads.example.org", "http://127.0.0.1:8080"});
    const struct {
        const char* to;
        bool none;
        bool sameOrigin;
        bool trusted;
    } cases[] = {
        {"https://api.example.com/v2/x?y=1", false, true, false},
        {"https://API.Example.com:443/other", false, true, false},
        {"http://api.example.com/v1", false, false, false},
        {"https://api.example.com:8443/v1", false, false, false},
        {"https://downloads.example.org/file.tar", false, false, true},
        {"https://DOWNLOADS.example.org:443/file", false, false, true},
        {"http://downloads.example.org/file", false, false, false},
        {"https://downloads.example.org.evil.test/file", false, false, false},
        {"http://127.0.0.1:8080/feed", false, false, true},
        {"http://127.0.0.1/feed", false, false, false},
        {"https://user:secret@downloads.example.org/file", false, false, false},
        {"ftp://api.example.com/v1", false, false, false},
        {"not a url", false, false, false},
    };
    const std::string from = "https://api.example.com/v1/chat";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(none.follows(from, c.to), c.none);
        EXPECT_EQ(sameOrigin.follows(from, c.to), c.sameOrigin);
        EXPECT_EQ(trusted.follows(from, c.to), c.trusted);
    }
    EXPECT_EQ(HTTPRequest().redirectPolicy, none);
}

TEST(HTTPRedirectPolicy, SecureFollowsHTTPSAndKeepsLoopbackOnLoopback)
{
    const auto secure = HTTPRedirectPolicy::followSecure();
    const struct {
        const char* from;
        const char* to;
        bool follows;
    } cases[] = {
        {"https://updates.example.org/feed.xml", "https://cdn.example.net/feed.xml", true},
        {"https://updates.example.org/feed.xml", "http://updates.example.org/feed.xml", false},
        {"https://updates.example.org/feed.xml", "http://127.0.0.1:8080/feed.xml", false},
        {"http://127.0.0.1:8080/feed.xml", "http://127.0.0.1:9090/other.xml", true},
        {"http://localhost:8080/feed.xml", "http://[::1]:8080/feed.xml", true},
        {"http://127.0.0.1:8080/feed.xml", "https://updates.example.org/feed.xml", false},
        {"http://127.0.0.1:8080/feed.xml", "http://updates.example.org/feed.xml", false},
        {"https://updates.example.org/feed.xml", "https://user:secret@cdn.example.net/f", false},
        {"not a url", "https://cdn.example.net/feed.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(secure.follows(c.from, c.to), c.follows);
    }
}
