#include "../AppWindowStores.h"

#include "Services/AIConnectionOptionSelection.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Domain/OpenAIModelCatalog.h"
#include "Views/Settings/AIConnectionStatus.h"
#include "Views/Settings/AIProviderLogo.h"
#include "Views/Settings/AIProviderPresentationState.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace {

using State = AIProviderPresentationState;
using Option = AIConnectionOption;

const ChatGPTConnectionState connected{ChatGPTConnectionState::Connected{"person@example.com", "plus"}};
const ChatGPTConnectionState connecting{ChatGPTConnectionState::Connecting{}};

struct StoreSetup {
    std::set<AIProvider> savedKeys;
    ChatGPTConnectionState signIn;
    std::set<Option> locked = {};
};

void apply(AppWindowStores& stores, const StoreSetup& setup)
{
    stores.aiConfiguration.configuredTokenProviders.set(setup.savedKeys);
    stores.aiConfiguration.openAIChatGPTConnection.set(setup.signIn);
    stores.aiConfiguration.lockedConnections.set(setup.locked);
}

} // namespace

TEST(AIConnectionStatus, OnlyASavedKeyOrACompletedSignInConnectsAndEachOptionLooksOnlyAtItsOwn)
{
    struct Case {
        const char* name;
        StoreSetup setup;
        std::set<Option> connectedOptions;
    };
    const std::vector<Case> cases{
        {"nothing", {{}, {}}, {}},
        {"OpenAI key", {{AIProvider::openAI}, {}}, {Option::openAIAPIKey}},
        {"sign-in", {{}, connected}, {Option::chatGPT}},
        {"sign-in running", {{}, connecting}, {}},
        {"sign-in failed", {{}, ChatGPTConnectionState{ChatGPTConnectionState::Failed{"no"}}}, {}},
        {"all keys",
         {{AIProvider::openRouter, AIProvider::gemini, AIProvider::claude}, {}},
         {Option::openRouter, Option::gemini, Option::claude}},
    };
    for (const auto& testCase : cases) {
        AppWindowStores stores;
        apply(stores, testCase.setup);
        for (const auto option : allCases<Option>()) {
            EXPECT_EQ(AIConnectionStatus::isConnected(option, stores.aiConfiguration),
                      testCase.connectedOptions.contains(option))
                << testCase.name << " " << rawValue(option);
        }
    }

    AppWindowStores drafted;
    drafted.aiConfiguration.setTokenDraft(AIProvider::claude, "sk-ant-draft");
    EXPECT_FALSE(AIConnectionStatus::isConnected(Option::claude, drafted.aiConfiguration));
}

TEST(AIConnectionStatus, OnlyChatGPTIsEverConnecting)
{
    AppWindowStores stores;
    apply(stores, {{}, connecting});
    for (const auto option : allCases<Option>()) {
        EXPECT_EQ(AIConnectionStatus::isConnecting(option, stores.aiConfiguration), option == Option::chatGPT)
            << rawValue(option);
    }
    apply(stores, {{}, connected});
    EXPECT_FALSE(AIConnectionStatus::isConnecting(Option::chatGPT, stores.aiConfiguration));
}

TEST(AIConnectionStatus, ModelDisplayNameFallsBackToTheStoredIdentifier)
{
    AppWindowStores stores;
    const auto& first = OpenAIModelCatalog::options().front();
    stores.preferences.openAIModelIdentifier.set(first.id);
    EXPECT_EQ(AIConnectionStatus::modelDisplayName(Option::openAIAPIKey, stores.preferences, stores.aiConfiguration),
              first.displayName);

    stores.preferences.openAIModelIdentifier.set("gpt-retired");
    EXPECT_EQ(AIConnectionStatus::modelDisplayName(Option::openAIAPIKey, stores.preferences, stores.aiConfiguration),
              "gpt-retired");
    stores.preferences.openAIModelIdentifier.set(first.id + " ");
    EXPECT_EQ(AIConnectionStatus::modelDisplayName(Option::openAIAPIKey, stores.preferences, stores.aiConfiguration),
              first.id + " ");

    stores.aiConfiguration.chatGPTModels.set({ChatGPTModel{.slug = "gpt-x", .displayName = "GPT X"},
                                              ChatGPTModel{.slug = "gpt-x", .displayName = "Second"}});
    stores.preferences.chatGPTModelIdentifier.set("gpt-x");
    EXPECT_EQ(AIConnectionStatus::modelDisplayName(Option::chatGPT, stores.preferences, stores.aiConfiguration),
              "GPT X");
    stores.aiConfiguration.chatGPTModels.set({});
    EXPECT_EQ(AIConnectionStatus::modelDisplayName(Option::chatGPT, stores.preferences, stores.aiConfiguration),
              "gpt-x");
}

TEST(AIProviderPresentationState, CurrentOptionIsInUseOrNeedsSetupAndOthersConnectedConnectingOrNot)
{
    struct Case {
        Option current;
        Option asked;
        StoreSetup setup;
        State expected;
    };
    const std::vector<Case> cases{
        {Option::openRouter, Option::openRouter, {{AIProvider::openRouter}, {}}, State::inUse},
        {Option::openRouter, Option::openRouter, {{}, {}}, State::defaultNeedsSetup},
        {Option::chatGPT, Option::chatGPT, {{}, connecting}, State::defaultNeedsSetup},
        {Option::claude, Option::chatGPT, {{}, connecting}, State::connecting},
        {Option::claude, Option::chatGPT, {{}, connected}, State::connected},
        {Option::chatGPT, Option::gemini, {{AIProvider::gemini}, connected}, State::connected},
        {Option::openAIAPIKey, Option::chatGPT, {{AIProvider::openAI}, {}}, State::notConfigured},
        {Option::chatGPT, Option::openAIAPIKey, {{}, connected}, State::notConfigured},
        // A key or sign-in in a locked keyring is neither in use nor missing.
        {Option::gemini, Option::gemini, {{AIProvider::gemini}, {}, {Option::gemini}}, State::defaultLocked},
        {Option::gemini, Option::claude, {{AIProvider::claude}, {}, {Option::claude}}, State::locked},
        {Option::claude,
         Option::chatGPT,
         {{}, ChatGPTConnectionState{ChatGPTConnectionState::Connected{}}, {Option::chatGPT}},
         State::locked},
    };
    for (const auto& testCase : cases) {
        AppWindowStores stores;
        activate(testCase.current, stores.preferences);
        apply(stores, testCase.setup);
        EXPECT_EQ(presentationState(testCase.asked, stores.preferences, stores.aiConfiguration), testCase.expected)
            << rawValue(testCase.current) << " asked " << rawValue(testCase.asked);
    }
}

TEST(AIProviderLogo, EveryMarkIsDrawnOnlyInTheGivenColourInsideItsCentredSquare)
{
    const QColor colour(200, 40, 90);
    for (const auto provider : allCases<AIProvider>()) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        AIProviderLogo::paint(painter, provider, QRectF(10, 10, 20, 20), colour);
        painter.end();
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0) {
                    continue;
                }
                ++covered;
                EXPECT_TRUE(x >= 9 && x <= 30 && y >= 9 && y <= 30) << rawValue(provider) << " at " << x << "," << y;
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), colour.rgb()) << rawValue(provider);
                }
            }
        }
        EXPECT_TRUE(TarrowSymbolImage::hasSymbol(AIProviderLogo::assetName(provider))) << rawValue(provider);
        EXPECT_GT(covered, 40) << rawValue(provider);
    }
}
