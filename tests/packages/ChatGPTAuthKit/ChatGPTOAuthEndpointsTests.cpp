/*
 * Pins the constants used for sign-in and for the backend calls: URLs, client id, scope, callback
 * ports and redirect address. Paths are compared literally, whereas hosts are only compared with
 * each other, in pairs. The redirect address is built from a port, and its default has to agree
 * with the first callback port.
 */
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

TEST(ChatGPTOAuthEndpoints, URLsShareTheirHostsAndHaveFixedPaths)
{
    struct Case {
        const QUrl& url;
        const char* path;
    };
    const Case cases[] = {
        {ChatGPTOAuthEndpoints::authorizationURL(), "/oauth/authorize"},
        {ChatGPTOAuthEndpoints::tokenURL(), "/oauth/token"},
        {ChatGPTOAuthEndpoints::responsesURL(), "/backend-api/codex/responses"},
        {ChatGPTOAuthEndpoints::modelsURL(), "/backend-api/codex/models"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(c.url.isValid());
        EXPECT_EQ(c.url.scheme(), "https");
        EXPECT_FALSE(c.url.host().isEmpty());
        EXPECT_EQ(c.url.path(), c.path);
        EXPECT_FALSE(c.url.hasQuery());
    }
    // Sign-in and token exchange must stay on one host, and models and responses on one host;
    // moving one URL of a pair alone fails here.
    EXPECT_EQ(ChatGPTOAuthEndpoints::tokenURL().host(), ChatGPTOAuthEndpoints::authorizationURL().host());
    EXPECT_EQ(ChatGPTOAuthEndpoints::modelsURL().host(), ChatGPTOAuthEndpoints::responsesURL().host());
}

TEST(ChatGPTOAuthEndpoints, ClientScopePortsAndDefaultModel)
{
    const std::string_view client = ChatGPTOAuthEndpoints::clientID;
    // Has to hold before substr(4), which throws when the text is shorter than four characters.
    ASSERT_EQ(client.size(), 28u);
    for (char c : client.substr(4)) {
        // isalnum is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast.
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << client;
    }
    EXPECT_EQ(ChatGPTOAuthEndpoints::scope, "openid profile email offline_access");
    EXPECT_EQ(ChatGPTOAuthEndpoints::callbackPorts, (std::array<std::uint16_t, 2>{1455, 1457}));
    EXPECT_EQ(ChatGPTOAuthEndpoints::defaultModel, "gpt-5.6-sol");
}

TEST(ChatGPTOAuthEndpoints, RedirectURIsNameThePortInPlainDecimal)
{
    // The port appears as bare digits without grouping, up to 65535, the largest 16-bit value.
    EXPECT_EQ(ChatGPTOAuthEndpoints::redirectURI(1457), "http://localhost:1457/auth/callback");
    EXPECT_EQ(ChatGPTOAuthEndpoints::redirectURI(), "http://localhost:1455/auth/callback");
    EXPECT_EQ(ChatGPTOAuthEndpoints::redirectURI(), ChatGPTOAuthEndpoints::redirectURI(1455));
    EXPECT_EQ(ChatGPTOAuthEndpoints::redirectURI(80), "http://localhost:80/auth/callback");
    EXPECT_EQ(ChatGPTOAuthEndpoints::redirectURI(65535), "http://localhost:65535/auth/callback");
}
