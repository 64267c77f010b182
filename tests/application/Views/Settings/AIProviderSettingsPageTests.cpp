#include "RunTask.h"
#include "../../AI/AIConnectionFixture.h"
#include "../AppWindowStores.h"
#include "../ViewContextFixture.h"
#include "ChatGPTConnectionStates.h"
#include "UnusedBrowser.h"
#include "UnusedTokenClient.h"

#include "ChatGPTAuthKit/ChatGPTModelsClient.h"
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"
#include "Services/AIConnectionOptionSelection.h"
#include "Services/OrvaneRequestFactory.h"
#include "Support/Date.h"
#include "Support/Wakeup.h"
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Settings/Components/AIProviderConnectionEditor.h"
#include "Views/Settings/Components/AIProviderModelEditor.h"
#include "Views/Settings/Components/AIProviderOverview.h"
#include "Views/Settings/Components/AIProviderStatusView.h"
#include "Views/Settings/Components/AIProviderUsageControl.h"
#include "Views/Settings/Components/SettingsFeedbackSection.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Pages/AIProviderSettingsPage.h"
#include "fake/InMemoryKeychain.h"
#include "fake/ManualClock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Option = AIConnectionOption;

void settle()
{
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
    }
}

QString detail(const AIProviderConnectionEditor& editor)
{
    return editor.label()->detail()->text();
}

// Types `text` into `field` one key at a time, as a keyboard would.
void type(QLineEdit* field, const QString& text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

bool shown(const QWidget* widget)
{
    return widget && !widget->isHidden();
}

// Answers every load with `models`, after `gate` opens when one is set.
class CountingModelsClient final : public ChatGPTModelsClient {
public:
    QCoro::Task<std::vector<ChatGPTModel>> fetchModels(std::string, std::string, CancellationToken) override
    {
        ++fetches;
        if (gate) {
            co_await gate->wait();
        }
        co_return std::vector<ChatGPTModel>(models);
    }

    int fetches = 0;
    std::vector<ChatGPTModel> models{{.slug = "gpt-new", .displayName = "GPT New"},
                                     {.slug = "gpt-other", .displayName = "GPT Other"}};
    std::shared_ptr<Wakeup> gate;
};

// The stores of a ChatGPT page whose sign-in is stored in the keyring, so a load of the
// account's models can run.
struct SignedInStores {
    InMemoryUserDefaults defaults;
    AppPreferencesStore preferences{defaults};
    InMemoryKeychain keychain;
    UnusedTokenClient tokenClient;
    CountingModelsClient modelsClient;
    UnusedBrowser browser;
    ManualClock clock;
    std::unique_ptr<AIConfigurationStore> aiConfiguration;

    SignedInStores()
    {
        runTask(keychain.saveChatGPTOAuthCredential(ChatGPTOAuthCredential{.idToken = std::nullopt,
                                                                           .accessToken = "access",
                                                                           .refreshToken = "refresh",
                                                                           .expiresAt = Date::now().addingSeconds(3600),
                                                                           .accountId = "account",
                                                                           .email = "person@example.com",
                                                                           .planType = "plus"},
                                                    AIProvider::openAI));
        aiConfiguration = std::make_unique<AIConfigurationStore>(keychain, tokenClient, modelsClient, browser, clock);
    }
    ~SignedInStores() { settle(); }
};

} // namespace

TEST(AIProviderConnectionEditor, TheChatGPTRowFollowsTheSignIn)
{
    struct Case {
        const char* name;
        ChatGPTConnectionState state;
        bool isActive;
        QString detail;
        bool logIn, cancel, disconnect, disconnectEnabled, caption;
    };
    const std::vector<Case> cases{
        {"signed out", signedOut, false, "Use your ChatGPT account without pasting an API key.", true, false, false,
         true, false},
        {"signed out, in use", signedOut, true, "Use your ChatGPT account without pasting an API key.", true, false,
         false, false, false},
        {"waiting", signingIn, false, "Complete sign-in in your browser.", false, true, false, true, false},
        {"failed", ChatGPTConnectionState{ChatGPTConnectionState::Failed{"The sign-in timed out."}}, false,
         "The sign-in timed out.", true, false, false, true, false},
        {"signed in", signedIn, false, "person@example.com · plus", false, false, true, true, false},
        {"signed in, in use", signedIn, true, "person@example.com · plus", false, false, true, false, true},
    };
    ViewContextFixture fixture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppWindowStores stores;
        stores.aiConfiguration.openAIChatGPTConnection.set(c.state);
        AIProviderConnectionEditor editor(Option::chatGPT, c.isActive, stores.aiConfiguration, &fixture.context);
        EXPECT_EQ(detail(editor), c.detail);
        EXPECT_EQ(shown(editor.logInButton()), c.logIn);
        EXPECT_EQ(shown(editor.cancelButton()), c.cancel);
        EXPECT_EQ(shown(editor.spinner()), c.cancel);
        EXPECT_EQ(shown(editor.disconnectButton()), c.disconnect);
        EXPECT_EQ(editor.disconnectButton()->isEnabled(), c.disconnectEnabled);
        EXPECT_EQ(shown(editor.caption()), c.caption);
        EXPECT_EQ(editor.caption()->text(), "Choose another provider before disconnecting this account.");
        EXPECT_EQ(editor.keyField(), nullptr);
    }
}

TEST(AIProviderConnectionEditor, TheAccountDetailJoinsWhatThePresentValuesSay)
{
    using Text = std::optional<std::string>;
    EXPECT_EQ(AIProviderConnectionEditor::connectedAccountDetail(Text(), Text()), "Connected");
    EXPECT_EQ(AIProviderConnectionEditor::connectedAccountDetail(Text(), Text("pro")), "pro");
    EXPECT_EQ(AIProviderConnectionEditor::connectedAccountDetail(Text("a@b.c"), Text()), "a@b.c");
    EXPECT_EQ(AIProviderConnectionEditor::connectedAccountDetail(Text("a@b.c"), Text("pro")), "a@b.c · pro");
    EXPECT_EQ(AIProviderConnectionEditor::connectedAccountDetail(Text(""), Text("pro")), " · pro")
        << "an empty value still counts as present";
}

TEST(AIProviderConnectionEditor, TheChatGPTButtonsCallTheStoreForTheSettingsWindow)
{
    AppWindowStores stores;
    AIProviderConnectionEditor editor(Option::chatGPT, false, stores.aiConfiguration);
    editor.logInButton()->click();
    ASSERT_TRUE(stores.isConnecting());
    ASSERT_EQ(stores.browser.pages.size(), 0u) << "the browser opens once the listener is ready";
    editor.refresh();
    EXPECT_EQ(detail(editor), "Complete sign-in in your browser.");

    // A sign-in the first-run window started is not the settings window's to cancel.
    stores.aiConfiguration.cancelChatGPTLogin();
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::onboarding);
    editor.refresh();
    editor.cancelButton()->click();
    EXPECT_TRUE(stores.isConnecting());

    stores.aiConfiguration.cancelChatGPTLogin();
    editor.logInButton()->click();
    editor.refresh();
    editor.cancelButton()->click();
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(), signedOut);
    settle();
}

TEST(AIProviderConnectionEditor, TheKeyEditorShowsTheProvidersPrefixUntilAKeyIsStored)
{
    struct Case {
        Option option;
        const char* placeholder;
    };
    const std::vector<Case> cases{
        {Option::openAIAPIKey, "sk-…"},
        {Option::openRouter, "sk-or-v1-…"},
        {Option::gemini, "AIza…"},
        {Option::claude, "sk-ant-…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.option));
        AppWindowStores stores;
        AIProviderConnectionEditor editor(c.option, false, stores.aiConfiguration);
        EXPECT_EQ(editor.keyField()->placeholderText(), QString::fromUtf8(c.placeholder));
        EXPECT_EQ(detail(editor), "Stored securely in the keyring.");
        EXPECT_FALSE(shown(editor.savedMark()));
        EXPECT_FALSE(shown(editor.removeButton()));
        EXPECT_FALSE(shown(editor.caption()));
        EXPECT_EQ(editor.logInButton(), nullptr);
    }
}

TEST(AIProviderConnectionEditor, TypingSavingAndRemovingAKeyGoThroughTheStore)
{
    AppWindowStores stores;
    AIProviderConnectionEditor editor(Option::claude, false, stores.aiConfiguration);
    stores.aiConfiguration.feedback = CredentialFeedback{"earlier", false};

    type(editor.keyField(), "  ");
    EXPECT_EQ(stores.aiConfiguration.tokenDrafts().at(AIProvider::claude), "  ") << "drafts are kept as typed";
    EXPECT_FALSE(stores.aiConfiguration.feedback().has_value()) << "the first keystroke clears the message";
    stores.aiConfiguration.setTokenDraft(AIProvider::claude, " \n \t");
    editor.refresh();
    EXPECT_FALSE(editor.saveButton()->isEnabled()) << "a blank draft cannot be saved";

    editor.keyField()->clear();
    type(editor.keyField(), " sk-ant-secret ");
    editor.refresh();
    ASSERT_TRUE(editor.saveButton()->isEnabled());
    editor.saveButton()->click();
    EXPECT_EQ(runTask(stores.keychain.credential("claude")), "sk-ant-secret");
    editor.refresh();
    EXPECT_EQ(editor.keyField()->text(), "");
    EXPECT_EQ(editor.keyField()->placeholderText(), "Saved in the keyring — enter a new key to replace it");
    EXPECT_EQ(detail(editor), "Your existing key remains active until you replace or remove it.");
    EXPECT_TRUE(shown(editor.savedMark()));
    EXPECT_EQ(editor.savedMark()->text()->text(), "Saved");
    ASSERT_TRUE(shown(editor.removeButton()));
    EXPECT_TRUE(editor.removeButton()->isEnabled());
    EXPECT_FALSE(shown(editor.caption()));

    editor.setActive(true);
    EXPECT_FALSE(editor.removeButton()->isEnabled());
    EXPECT_TRUE(shown(editor.caption()));
    EXPECT_EQ(editor.caption()->text(), "Choose another provider before removing this key.");

    editor.setActive(false);
    editor.removeButton()->click();
    EXPECT_FALSE(runTask(stores.keychain.credential("claude")).has_value());
    editor.refresh();
    EXPECT_FALSE(shown(editor.removeButton()));
    EXPECT_EQ(editor.keyField()->placeholderText(), "sk-ant-…");
}

TEST(AIProviderSettingsPage, ThePageStatesFollowTheStores)
{
    struct Case {
        const char* name;
        Option current;
        bool keySaved;
        QString badge;
        QString usageDetail;
        bool button, buttonEnabled;
        QString mark;
    };
    const std::vector<Case> cases{
        {"default, needs setup", Option::gemini, false, "Default · Needs setup",
         "Finish setup before Orvane can use this connection.", false, false, "Needs setup"},
        {"default, in use", Option::gemini, true, "In use", "New summaries and translations use this connection.",
         false, false, "In use"},
        {"other, not set up", Option::claude, false, "Not configured",
         "Connect this provider before making it the default.", true, false, ""},
        {"other, connected", Option::claude, true, "Connected", "Make this connection the default for new requests.",
         true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppWindowStores stores;
        activate(c.current, stores.preferences);
        if (c.keySaved) {
            stores.aiConfiguration.setTokenDraft(AIProvider::gemini, "AIza-key");
            runTask(stores.aiConfiguration.saveToken(AIProvider::gemini, true));
        }
        AIProviderSettingsPage page(Option::gemini, stores.preferences, stores.aiConfiguration);
        EXPECT_EQ(page.overview()->title()->text(), "Google Gemini");
        EXPECT_EQ(page.overview()->method()->text(), "API key");
        EXPECT_EQ(page.overview()->badge()->label()->text(), c.badge);
        EXPECT_EQ(page.usageControl()->label()->detail()->text(), c.usageDetail);
        EXPECT_EQ(page.usageControl()->useAsDefaultButton()->isVisibleTo(&page), c.button);
        if (c.button) {
            EXPECT_EQ(page.usageControl()->useAsDefaultButton()->isEnabled(), c.buttonEnabled);
        } else {
            EXPECT_EQ(page.usageControl()->defaultMark()->text()->text(), c.mark);
        }
        EXPECT_EQ(page.connectionEditor()->removeButton()->isEnabled(), c.current != Option::gemini);
        EXPECT_EQ(page.feedbackSection() != nullptr, c.keySaved) << "not on screen yet, so a save's message stays";
    }
}

TEST(AIProviderSettingsPage, SavingAKeyAndUsingItAsDefaultChangeThePageInPlace)
{
    AppWindowStores stores;
    AIProviderSettingsPage page(Option::claude, stores.preferences, stores.aiConfiguration);
    page.show();
    QPushButton* useAsDefault = page.usageControl()->useAsDefaultButton();
    EXPECT_FALSE(useAsDefault->isEnabled());

    type(page.connectionEditor()->keyField(), "sk-ant-1");
    settle();
    page.connectionEditor()->saveButton()->click();
    settle();
    EXPECT_EQ(page.overview()->badge()->label()->text(), "Connected");
    EXPECT_TRUE(useAsDefault->isEnabled());
    ASSERT_NE(page.feedbackSection(), nullptr);
    EXPECT_EQ(page.feedbackSection()->feedback().message, "Claude token saved in the keyring.");
    EXPECT_EQ(connectionOption(stores.preferences), Option::openRouter) << "saving a key leaves the default alone";
    {
        // Leaving the page takes its message along: the page shown next does not keep it.
        AIProviderSettingsPage other(Option::gemini, stores.preferences, stores.aiConfiguration);
        stores.aiConfiguration.feedback = CredentialFeedback{"Google Gemini token saved in the keyring.", false};
        other.show();
        stores.aiConfiguration.feedback = CredentialFeedback{"Google Gemini token saved in the keyring.", false};
        other.hide();
        EXPECT_FALSE(stores.aiConfiguration.feedback().has_value());
    }

    useAsDefault->click();
    settle();
    EXPECT_EQ(connectionOption(stores.preferences), Option::claude);
    EXPECT_EQ(page.overview()->badge()->label()->text(), "In use");
    EXPECT_EQ(page.usageControl()->defaultMark()->text()->text(), "In use");
    EXPECT_FALSE(page.connectionEditor()->removeButton()->isEnabled());
}

TEST(AIProviderSettingsPage, ComingOnScreenClearsAMessageLeftByAnotherPage)
{
    AppWindowStores stores;
    stores.aiConfiguration.feedback = CredentialFeedback{"OpenRouter token saved in the keyring.", false};
    AIProviderSettingsPage page(Option::gemini, stores.preferences, stores.aiConfiguration);
    page.show();
    EXPECT_FALSE(stores.aiConfiguration.feedback().has_value());
    settle();
    EXPECT_EQ(page.feedbackSection(), nullptr);
}

TEST(AIProviderSettingsPage, TheModelPickerWritesTheConnectionsPreferenceSetUpOrNot)
{
    AppWindowStores stores;
    AIProviderSettingsPage page(Option::openRouter, stores.preferences, stores.aiConfiguration);
    OrvaneSelectionPicker* picker = page.modelEditor()->picker();
    ASSERT_EQ(picker->sections().size(), 2u);
    EXPECT_EQ(picker->selection(), stores.preferences.openRouterModelIdentifier());
    const std::string other = picker->sections()[1].items.front().value;
    stores.preferences.openRouterModelIdentifier.set(other);
    settle();
    EXPECT_EQ(picker->selection(), other);
}

TEST(AIProviderSettingsPage, TheChatGPTPageLoadsTheModelsOncePerSignInWhileShown)
{
    SignedInStores stores;
    AIConfigurationStore& configuration = *stores.aiConfiguration;
    configuration.openAIChatGPTConnection.set(signedOut);
    stores.preferences.chatGPTModelIdentifier.set("gpt-gone");
    AIProviderSettingsPage page(Option::chatGPT, stores.preferences, configuration);
    page.show();
    settle();
    EXPECT_EQ(stores.modelsClient.fetches, 0) << "signed out: nothing to load";

    configuration.openAIChatGPTConnection.set(signedIn);
    settle();
    EXPECT_EQ(stores.modelsClient.fetches, 1);
    EXPECT_EQ(configuration.chatGPTModels(), stores.modelsClient.models);
    EXPECT_EQ(stores.preferences.chatGPTModelIdentifier(), "gpt-new") << "the vanished choice is reconciled";
    EXPECT_EQ(page.modelEditor()->picker()->sections().front().items.size(), 2u);

    configuration.openAIChatGPTConnection.set(signedIn);
    stores.preferences.chatGPTModelIdentifier.set("gpt-other");
    settle();
    EXPECT_EQ(stores.modelsClient.fetches, 1) << "only a change of \"signed in\" loads again";

    configuration.openAIChatGPTConnection.set(signedOut);
    settle();
    EXPECT_EQ(stores.modelsClient.fetches, 1) << "signing out starts a run that does nothing";

    page.hide();
    configuration.openAIChatGPTConnection.set(signedIn);
    settle();
    EXPECT_EQ(stores.modelsClient.fetches, 1) << "a hidden page loads nothing";

    page.show();
    settle();
    EXPECT_EQ(stores.modelsClient.fetches, 2) << "coming on screen signed in loads once";
}

TEST(AIProviderSettingsPage, LeavingThePageCancelsALoadAndNothingIsReconciled)
{
    SignedInStores stores;
    AIConfigurationStore& configuration = *stores.aiConfiguration;
    stores.modelsClient.gate = Wakeup::make();
    stores.preferences.chatGPTModelIdentifier.set("gpt-gone");
    auto page = std::make_unique<AIProviderSettingsPage>(Option::chatGPT, stores.preferences, configuration);
    page->show();
    settle();
    ASSERT_EQ(stores.modelsClient.fetches, 1);
    EXPECT_TRUE(page->isRefreshingModels());

    page->hide();
    stores.modelsClient.gate->resume();
    settle();
    EXPECT_EQ(configuration.chatGPTModels(), ChatGPTModel::fallbackModels());
    EXPECT_EQ(stores.preferences.chatGPTModelIdentifier(), "gpt-gone");
    page.reset();
    settle();
}

// With preferences nobody has touched, the model a connection's page shows picked is the
// model a request over that connection sends.
TEST(AIProviderSettingsPage, TheModelAFreshPageShowsIsTheModelARequestSends)
{
    for (const auto option : allCases<AIConnectionOption>()) {
        SCOPED_TRACE(std::string(rawValue(option)));
        AIConnectionFixture ai;
        for (const char* provider : {"openRouter", "openAI", "gemini", "claude"}) {
            ai.keychain.plantItem(provider, std::string(provider) + "-key");
        }
        InMemoryUserDefaults defaults;
        AppPreferencesStore preferences{defaults};
        activate(option, preferences);

        AIProviderSettingsPage page(option, preferences, ai.configuration);
        const auto shown = page.modelEditor()->picker()->selectedItem();
        ASSERT_TRUE(shown) << "the page shows no model picked";

        const auto metadata = OrvaneRequestFactory(preferences).generationMetadata(OrvaneAction::summarize);
        const auto model = runTask(ai.factory.makeModel(metadata, OrvaneModelPurpose::generation));
        EXPECT_EQ(model->descriptor().modelIdentifier, shown->value);
    }
}
