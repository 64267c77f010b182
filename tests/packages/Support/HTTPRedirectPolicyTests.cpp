#include "Support/HTTPRedirectPolicy.h"
#include "Support/HTTPRequest.h"

#include <gtest/gtest.h>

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
