#include "KeyringClock.h"
#include "RunTask.h"
#include "LoopbackHttpServer.h"
#include "SignInBrowser.h"

#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "ChatGPTAuthKit/HTTPChatGPTTokenClient.h"
#include "Services/AIConfigurationStore.h"
#include "Ports/BrowserOpening.h"
#include "linux/BootTimeClock.h"
#include "linux/secrets/LibsecretKeychain.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

class RecordingBrowser final : public BrowserOpening {
public:
    bool open(const std::string& url) override
    {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

class NoModels final : public ChatGPTModelsClient {
public:
    QCoro::Task<std::vector<ChatGPTModel>> fetchModels(std::string, std::string, CancellationToken) override
    {
        co_return std::vector<ChatGPTModel>{};
    }
};

std::string tokenAnswer()
{
    const nlohmann::json identity = {{std::string(ChatGPTOAuthEndpoints::authClaimName),
                                      {{"chatgpt_account_id", "account-1"}, {"chatgpt_plan_type", "pro"}}},
                                     {"email", "person@example.com"}};
    return nlohmann::json{{"id_token", unsignedJwt(identity)},
                          {"access_token", unsignedJwt({{"exp", 4'000'000'000}})},
                          {"refresh_token", "refresh-secret"},
                          {"expires_in", 3600}}
        .dump();
}

} // namespace

// The whole sign-in on real parts: the store's loopback listener, the browser played by
// the test, the token endpoint on a loopback server, the credential in the Secret
// Service; a new store reads it back.
TEST(ChatGPTSignInEndToEnd, SignsInAndStaysSignedInAcrossARestart)
{
    LoopbackHttpServer tokenEndpoint;
    tokenEndpoint.enqueue(LoopbackResponse::json(200, tokenAnswer()));
    QtNetworkHTTPTransport transport;
    HTTPChatGPTTokenClient tokenClient(transport, std::chrono::seconds(10), tokenEndpoint.baseUrl() + "/oauth/token");
    LibsecretKeychain keychain("org.orvane.Orvane.ai", keyringClock());
    NoModels models;
    RecordingBrowser browser;
    BootTimeClock clock;
    const ChatGPTConnectionState signedIn{ChatGPTConnectionState::Connected{"person@example.com", "pro"}};

    std::uint16_t port = 0;
    {
        AIConfigurationStore store(keychain, tokenClient, models, browser, clock);
        runTask(store.storedCredentialsRead());
        store.startChatGPTLogin(ChatGPTLoginSource::onboarding);
        ASSERT_TRUE(waitUntil([&] { return !browser.urls.empty(); }));
        const QUrlQuery query(QUrl(QString::fromStdString(browser.urls[0])));
        port = static_cast<std::uint16_t>(QUrl(query.queryItemValue("redirect_uri", QUrl::FullyDecoded)).port());
        const auto answer = sendRedirect(port, "code=the-code&state=" + query.queryItemValue("state").toStdString());
        EXPECT_NE(answer.find("200"), std::string::npos);
        EXPECT_TRUE(waitUntil([&] { return store.openAIChatGPTConnection() == signedIn; }));
        EXPECT_TRUE(store.lastChatGPTLoginSuccess().has_value());
        EXPECT_TRUE(refusesConnections(port)) << "no listener is left open";

        ASSERT_EQ(tokenEndpoint.requests().size(), 1u);
        const auto& exchange = tokenEndpoint.requests()[0];
        EXPECT_NE(exchange.body.find("grant_type=authorization_code"), std::string::npos);
        EXPECT_NE(exchange.body.find("code=the-code"), std::string::npos);
    }

    const auto stored = runTask(keychain.chatGPTOAuthCredential(AIProvider::openAI));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->refreshToken, "refresh-secret");
    AIConfigurationStore restarted(keychain, tokenClient, models, browser, clock);
    runTask(restarted.storedCredentialsRead());
    EXPECT_EQ(restarted.openAIChatGPTConnection(), signedIn);

    runTask(restarted.disconnectChatGPT());
    EXPECT_FALSE(runTask(keychain.chatGPTOAuthCredential(AIProvider::openAI)).has_value());
}

// Each provider's key saved, replaced and removed through the store on the real Secret
// Service, with the store's feedback, and read back by a new store.
TEST(ApiKeysInTheKeyring, SaveReplaceAndRemoveEachProvidersKey)
{
    QtNetworkHTTPTransport transport;
    HTTPChatGPTTokenClient tokenClient(transport);
    LibsecretKeychain keychain("org.orvane.Orvane.ai", keyringClock());
    NoModels models;
    RecordingBrowser browser;
    BootTimeClock clock;
    AIConfigurationStore store(keychain, tokenClient, models, browser, clock);
    runTask(store.storedCredentialsRead());

    for (auto provider : allCases<AIProvider>()) {
        const std::string name(displayName(provider));
        SCOPED_TRACE(name);
        store.setTokenDraft(provider, "  first-key \n");
        EXPECT_TRUE(runTask(store.saveToken(provider, true)));
        EXPECT_EQ(store.feedback(), (CredentialFeedback{name + " token saved in the keyring.", false}));
        store.setTokenDraft(provider, "second-key");
        EXPECT_TRUE(runTask(store.saveToken(provider, true)));
        EXPECT_EQ(runTask(store.savedToken(provider)), "second-key");
        store.setTokenDraft(provider, " ");
        EXPECT_TRUE(runTask(store.saveToken(provider, true)));
        EXPECT_EQ(store.feedback(), (CredentialFeedback{name + " is already configured.", false}));
    }
    {
        AIConfigurationStore restarted(keychain, tokenClient, models, browser, clock);
        runTask(restarted.storedCredentialsRead());
        EXPECT_EQ(restarted.configuredTokenProviders().size(), allCases<AIProvider>().size());
    }
    for (auto provider : allCases<AIProvider>()) {
        runTask(store.removeToken(provider));
        EXPECT_EQ(store.feedback(),
                  (CredentialFeedback{std::string(displayName(provider)) + " token removed from the keyring.", false}));
        EXPECT_EQ(runTask(keychain.credential(std::string(rawValue(provider)))), std::nullopt);
    }
    EXPECT_TRUE(store.configuredTokenProviders().empty());
}
