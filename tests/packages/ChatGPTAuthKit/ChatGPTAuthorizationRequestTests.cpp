#include "ChatGPTAuthKit/ChatGPTAuthorizationRequestBuilder.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/OAuthStateToken.h"
#include "ChatGPTAuthKit/PKCEPair.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool onlyCharactersOf(const std::string& text, std::string_view alphabet)
{
    return text.find_first_not_of(alphabet) == std::string::npos;
}

constexpr std::string_view base64URLAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

} // namespace

TEST(PKCEPair, ChallengeIsTheBase64URLSHA256OfTheVerifier)
{
    // The example of RFC 7636, Appendix B.
    const PKCEPair pair("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(pair.verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(pair.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(PKCEPair::challengeForVerifier(pair.verifier), pair.challenge);
}

TEST(PKCEPair, RandomVerifiersAreUnpaddedBase64URLOfFreshBytes)
{
    const std::string first = PKCEPair::randomVerifier(32);
    const std::string second = PKCEPair::randomVerifier(32);
    EXPECT_EQ(first.size(), 43u);
    EXPECT_TRUE(onlyCharactersOf(first, base64URLAlphabet)) << first;
    EXPECT_TRUE(onlyCharactersOf(second, base64URLAlphabet)) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(PKCEPair::randomVerifier(0), "");
    EXPECT_EQ(PKCEPair::randomVerifier(1).size(), 2u);
}

TEST(OAuthStateToken, TwoLowerCaseHexDigitsPerRandomByte)
{
    const std::string first = OAuthStateToken::generate(32);
    EXPECT_EQ(first.size(), 64u);
    EXPECT_TRUE(onlyCharactersOf(first, "0123456789abcdef")) << first;
    EXPECT_NE(first, OAuthStateToken::generate(32));
    EXPECT_EQ(OAuthStateToken::generate(0), "");

    // Bytes below 16 keep their leading zero: over many bytes every text stays even.
    for (int attempt = 0; attempt < 20; ++attempt) {
        EXPECT_EQ(OAuthStateToken::generate(7).size(), 14u);
    }
}

TEST(ChatGPTAuthorizationRequestBuilder, ListsTheNineQueryItemsInOrder)
{
    const PKCEPair pkce("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    const std::string redirect = ChatGPTOAuthEndpoints::redirectURI(1457);
    const auto request = ChatGPTAuthorizationRequestBuilder::makeRequest(pkce, "0a1b2c", redirect);

    const std::string expected = ChatGPTOAuthEndpoints::authorizationURL().toString().toStdString()
                                 + "?response_type=code"
                                   "&client_id="
                                 + std::string(ChatGPTOAuthEndpoints::clientID)
                                 + "&redirect_uri=http://localhost:1457/auth/callback"
                                   "&scope=openid%20profile%20email%20offline_access"
                                   "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
                                   "&code_challenge_method=S256"
                                   "&id_token_add_organizations=true"
                                   "&codex_cli_simplified_flow=true"
                                   "&state=0a1b2c";
    EXPECT_EQ(request.url.toEncoded().toStdString(), expected);
    EXPECT_TRUE(request.url.isValid());
    EXPECT_EQ(request.redirectURI, redirect);
    EXPECT_EQ(request.verifier, pkce.verifier);
    EXPECT_EQ(request.state, "0a1b2c");
    EXPECT_EQ(request, ChatGPTAuthorizationRequestBuilder::makeRequest(pkce, "0a1b2c", redirect));
    EXPECT_NE(request, ChatGPTAuthorizationRequestBuilder::makeRequest(pkce, "0a1b2d", redirect));
}

TEST(ChatGPTAuthorizationRequestBuilder, EncodesQuerySeparatorsInsideValues)
{
    const auto request = ChatGPTAuthorizationRequestBuilder::makeRequest(PKCEPair("v"), "a&b=c+d#e f",
                                                                         ChatGPTOAuthEndpoints::redirectURI());
    const std::string url = request.url.toEncoded().toStdString();
    EXPECT_TRUE(url.ends_with("&state=a%26b%3Dc%2Bd%23e%20f")) << url;
    EXPECT_EQ(request.url.fragment(), "");
}
