#include "../AppWindowStores.h"
#include "../ViewContextFixture.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Views/Onboarding/OnboardingFlowModel.h"

#include "ReducedMotion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Option = AIConnectionOption;
using Snapshot = AISelectionSnapshot;

const ChatGPTConnectionState flowSignedIn{ChatGPTConnectionState::Connected{"person@example.com", "plus"}};

struct OnboardingFlowTest : testing::Test {
    AppWindowStores stores;
    ViewContextFixture view;
    std::vector<std::string> events;
    std::unique_ptr<OnboardingFlowModel> flow;

    void open(OnboardingStep step)
    {
        flow = std::make_unique<OnboardingFlowModel>(
            stores.preferences, stores.aiConfiguration, view.clock, step,
            [this] {
                events.push_back(std::string("complete, stored ")
                                 + (AppPreferencesStore(stores.defaults).hasCompletedOnboarding() ? "true" : "false"));
            },
            [this] { events.emplace_back("dismiss"); });
    }
    Snapshot current() const { return {stores.preferences.provider(), stores.preferences.openAIAuthMethod()}; }

    void signInFinished(ChatGPTLoginSource source)
    {
        stores.aiConfiguration.openAIChatGPTConnection = flowSignedIn;
        stores.aiConfiguration.lastChatGPTLoginSuccess = ChatGPTLoginSuccess{.id = Uuid::random(), .source = source};
    }
};

TEST_F(OnboardingFlowTest, ThePrimaryActionIsEnabledByStep)
{
    struct Case {
        const char* name;
        OnboardingStep step;
        Option option;
        std::function<void(AppWindowStores&)> prepare;
        bool enabled;
    };
    const auto none = [](AppWindowStores&) {};
    const Case cases[] = {
        {"welcome", OnboardingStep::welcome, Option::gemini, none, true},
        {"shortcut", OnboardingStep::hotkey, Option::gemini, none, true},
        {"default action", OnboardingStep::action, Option::gemini, none, true},
        {"try-it before a trial", OnboardingStep::tryIt, Option::gemini, none, false},
        {"ChatGPT signed out", OnboardingStep::ai, Option::chatGPT, none, false},
        {"ChatGPT signed in", OnboardingStep::ai, Option::chatGPT,
         [](AppWindowStores& s) { s.aiConfiguration.openAIChatGPTConnection = flowSignedIn; }, true},
        {"key connection, nothing typed", OnboardingStep::ai, Option::gemini, none, false},
        {"key connection, blank draft", OnboardingStep::ai, Option::gemini,
         [](AppWindowStores& s) { s.aiConfiguration.setTokenDraft(AIProvider::gemini, " \n"); }, false},
        {"key connection, a draft", OnboardingStep::ai, Option::gemini,
         [](AppWindowStores& s) { s.aiConfiguration.setTokenDraft(AIProvider::gemini, "AIza-1"); }, true},
        {"OpenAI key with the account signed in", OnboardingStep::ai, Option::openAIAPIKey,
         [](AppWindowStores& s) { s.aiConfiguration.openAIChatGPTConnection = flowSignedIn; }, false},
    };
    for (const Case& c : cases) {
        AppWindowStores fresh;
        activate(c.option, fresh.preferences);
        c.prepare(fresh);
        OnboardingFlowModel model(fresh.preferences, fresh.aiConfiguration, view.clock, c.step, {}, {});
        EXPECT_EQ(model.canUsePrimaryAction(), c.enabled) << c.name;
    }
    open(OnboardingStep::tryIt);
    flow->setTrialCompleted(true);
    EXPECT_TRUE(flow->canUsePrimaryAction()) << "a successful trial";
}

TEST_F(OnboardingFlowTest, WalksTheStepsInOrderAndSavesTheKeyBeforeLeavingTheAIStep)
{
    activate(Option::claude, stores.preferences);
    open(OnboardingStep::welcome);
    int changes = 0;
    flow->onChange = [&] { ++changes; };
    flow->moveBack();
    EXPECT_EQ(flow->step(), OnboardingStep::welcome) << "nothing before the welcome";
    flow->moveForward();
    flow->moveForward();
    ASSERT_EQ(flow->step(), OnboardingStep::ai);
    EXPECT_TRUE(flow->isMovingForward());
    EXPECT_EQ(flow->aiSelectionSnapshot(), (Snapshot{AIProvider::claude, AIAuthMethod::apiKey}));

    flow->moveForward();
    EXPECT_EQ(flow->step(), OnboardingStep::ai) << "nothing typed";
    stores.aiConfiguration.setTokenDraft(AIProvider::claude, "  sk-ant-secret \n");
    stores.keychain.failure = KeychainError::status(-1, "The keyring is locked.");
    flow->moveForward();
    EXPECT_EQ(flow->step(), OnboardingStep::ai) << "the keyring refused";
    ASSERT_TRUE(stores.aiConfiguration.feedback().has_value());
    EXPECT_TRUE(stores.aiConfiguration.feedback()->isError);

    stores.keychain.failure.reset();
    flow->moveForward();
    EXPECT_EQ(flow->step(), OnboardingStep::action);
    EXPECT_EQ(stores.keychain.items().begin()->second, "sk-ant-secret");
    EXPECT_EQ(flow->aiSelectionSnapshot(), std::nullopt);
    flow->moveForward();
    EXPECT_EQ(flow->step(), OnboardingStep::tryIt);
    flow->moveBack();
    EXPECT_EQ(flow->step(), OnboardingStep::action);
    EXPECT_FALSE(flow->isMovingForward());
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(events.empty());
}

TEST_F(OnboardingFlowTest, AdvancesAfterASignInStartedHereUnlessBackComesFirst)
{
    activate(Option::chatGPT, stores.preferences);
    open(OnboardingStep::ai);
    signInFinished(ChatGPTLoginSource::settings);
    view.advance(1);
    EXPECT_EQ(flow->step(), OnboardingStep::ai) << "a sign-in from the settings window";

    signInFinished(ChatGPTLoginSource::onboarding);
    view.advance(0.6);
    EXPECT_EQ(flow->step(), OnboardingStep::ai) << "the connected state shows first";
    view.advance(0.1);
    EXPECT_EQ(flow->step(), OnboardingStep::action);
    EXPECT_TRUE(stores.keychain.items().empty()) << "nothing saved for a sign-in";

    {
        const ReducedMotion reduced(true);
        flow->moveBack();
        signInFinished(ChatGPTLoginSource::onboarding);
        view.advance(0.2);
        EXPECT_EQ(flow->step(), OnboardingStep::action) << "sooner under reduced motion";
    }

    flow->moveBack();
    signInFinished(ChatGPTLoginSource::onboarding);
    EXPECT_TRUE(flow->hasPendingAdvance());
    flow->moveBack();
    EXPECT_FALSE(flow->hasPendingAdvance());
    view.advance(1);
    EXPECT_EQ(flow->step(), OnboardingStep::hotkey) << "Back cancelled the advance";

    // A flow that goes away takes its advance with it.
    flow->moveForward();
    signInFinished(ChatGPTLoginSource::onboarding);
    flow.reset();
    view.advance(1);
}

TEST_F(OnboardingFlowTest, LeavingTheAIStepPutsBackAnUnfinishedChatGPTChoice)
{
    activate(Option::gemini, stores.preferences);
    open(OnboardingStep::hotkey);
    flow->moveForward();
    activate(Option::chatGPT, stores.preferences);
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::onboarding);
    ASSERT_TRUE(stores.isConnecting());
    flow->moveBack();
    EXPECT_FALSE(stores.isConnecting());
    EXPECT_EQ(current(), (Snapshot{AIProvider::gemini, AIAuthMethod::apiKey}));
    AppPreferencesStore reloaded(stores.defaults);
    EXPECT_EQ(reloaded.provider(), AIProvider::gemini) << "stored, not only published";

    // Opened at the AI step there is no earlier choice to put back.
    open(OnboardingStep::ai);
    activate(Option::chatGPT, stores.preferences);
    flow->moveBack();
    EXPECT_EQ(flow->step(), OnboardingStep::hotkey);
    EXPECT_EQ(current(), (Snapshot{AIProvider::openAI, AIAuthMethod::chatGPTOAuth}));

    // A finished sign-in keeps the choice.
    activate(Option::gemini, stores.preferences);
    open(OnboardingStep::hotkey);
    flow->moveForward();
    activate(Option::chatGPT, stores.preferences);
    stores.aiConfiguration.openAIChatGPTConnection = flowSignedIn;
    flow->dismissWithoutCompleting();
    EXPECT_EQ(current(), (Snapshot{AIProvider::openAI, AIAuthMethod::chatGPTOAuth}));
}

TEST_F(OnboardingFlowTest, FinishingStoresCompletionBeforeReportingAndClosingDoesNot)
{
    open(OnboardingStep::tryIt);
    flow->moveForward();
    EXPECT_TRUE(events.empty()) << "Done waits for a trial";
    flow->dismissWithoutCompleting();
    EXPECT_EQ(events, std::vector<std::string>{"dismiss"});
    EXPECT_FALSE(stores.preferences.hasCompletedOnboarding());

    events.clear();
    open(OnboardingStep::tryIt);
    flow->completeOnboarding();
    EXPECT_EQ(events, (std::vector<std::string>{"complete, stored true", "dismiss"})) << "Finish without trying";

    events.clear();
    stores.preferences.hasCompletedOnboarding.set(false);
    open(OnboardingStep::tryIt);
    flow->setTrialCompleted(true);
    flow->moveForward();
    EXPECT_EQ(events, (std::vector<std::string>{"complete, stored true", "dismiss"})) << "Done";
}

} // namespace

TEST_F(OnboardingFlowTest, AKeySaveWaitingForTheKeyringMovesOnOnlyFromItsStep)
{
    const auto answerHeldCall = [this] {
        stores.keychain.releaseNext();
        view.advance(0.1);
    };
    activate(Option::claude, stores.preferences);
    open(OnboardingStep::ai);
    stores.keychain.holdsOperations = true;
    stores.aiConfiguration.setTokenDraft(AIProvider::claude, "sk-ant");
    const int accessesBefore = stores.keychain.accessCount();
    int changes = 0;
    flow->onChange = [&changes] { ++changes; };
    flow->moveForward();
    EXPECT_FALSE(flow->canUsePrimaryAction()) << "Continue waits for the keyring";
    EXPECT_EQ(changes, 1) << "the footer is drawn again with Continue disabled";
    flow->moveForward();
    EXPECT_EQ(flow->step(), OnboardingStep::ai) << "the keyring has not answered";
    answerHeldCall();
    EXPECT_EQ(flow->step(), OnboardingStep::action);
    EXPECT_EQ(stores.keychain.accessCount(), accessesBefore + 1) << "a second Continue writes nothing more";

    // Back, or the window closed by the window manager, while the keyring waits (an unlock
    // prompt): nothing is written and the flow stays where the person went.
    flow->moveBack();
    stores.aiConfiguration.setTokenDraft(AIProvider::claude, "sk-ant-2");
    flow->moveForward();
    flow->moveBack();
    answerHeldCall();
    EXPECT_EQ(flow->step(), OnboardingStep::hotkey);
    flow->moveForward();
    flow->moveForward();
    flow->viewDidDisappear();
    answerHeldCall();
    EXPECT_EQ(flow->step(), OnboardingStep::ai);
    EXPECT_EQ(stores.keychain.items().at("claude"), "sk-ant");

    // A sign-in advance pending when the window closes stops too.
    activate(Option::chatGPT, stores.preferences);
    signInFinished(ChatGPTLoginSource::onboarding);
    ASSERT_TRUE(flow->hasPendingAdvance());
    flow->viewDidDisappear();
    view.advance(1);
    EXPECT_EQ(flow->step(), OnboardingStep::ai);
}
