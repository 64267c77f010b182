#include "RunTask.h"
#include "../AppWindowStores.h"
#include "ChatGPTConnectionStates.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/Components/AIProviderStatusView.h"
#include "Views/Settings/Components/SettingsFeedbackSection.h"
#include "Views/Settings/Components/SettingsProviderRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/ConnectionStoresObserver.h"
#include "Views/Settings/Pages/AISettingsPage.h"
#include "Views/Settings/SettingsRootView.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

using Option = AIConnectionOption;

void runOneTurn()
{
    QCoreApplication::processEvents();
}

struct MenuEntry {
    QString text;
    bool enabled;
    bool operator==(const MenuEntry&) const = default;
};

MenuEntry entry(const AISettingsPage& page, Option option)
{
    const auto* items = static_cast<QStandardItemModel*>(page.providerMenu()->model());
    const QStandardItem* item = items->item(static_cast<int>(option));
    return {item->text(), item->isEnabled()};
}

void PrintTo(const MenuEntry& value, std::ostream* out)
{
    *out << value.text.toStdString() << (value.enabled ? " (enabled)" : " (disabled)");
}

QString badgeText(const SettingsProviderRow& row)
{
    return row.badge()->isVisibleTo(&row) ? row.badge()->label()->text() : QString();
}

} // namespace

TEST(AISettingsPage, WithNothingSetUpTheDefaultNeedsSetupAndEveryOtherEntryIsDisabled)
{
    AppWindowStores stores;
    AISettingsPage page(stores.preferences, stores.aiConfiguration);

    ASSERT_EQ(connectionOption(stores.preferences), Option::openRouter);
    EXPECT_EQ(page.providerMenu()->currentText(), "OpenRouter — Needs setup");
    EXPECT_EQ(entry(page, Option::openRouter), (MenuEntry{"OpenRouter — Needs setup", true}));
    for (const auto option : {Option::chatGPT, Option::openAIAPIKey, Option::gemini, Option::claude}) {
        EXPECT_FALSE(entry(page, option).enabled) << rawValue(option);
        EXPECT_TRUE(entry(page, option).text.endsWith(" — Needs setup"));
    }
    EXPECT_EQ(page.providerLabel()->detail()->text(), "Finish setup in Connections before using Orvane.");
    EXPECT_EQ(page.model()->text(), "—");
    // A screen reader reads the model as text named "Model" (a label named so would be read as
    // "Model" alone).
    QAccessibleInterface* model = QAccessible::queryAccessibleInterface(page.model());
    EXPECT_EQ(model->text(QAccessible::Name), "Model");
    ASSERT_NE(model->textInterface(), nullptr);
    EXPECT_EQ(model->textInterface()->text(0, model->textInterface()->characterCount()), "—");
    EXPECT_NE(model->role(), QAccessible::StaticText);

    const SettingsProviderRow& openRouter = *page.row(Option::openRouter);
    EXPECT_EQ(openRouter.method()->text() + openRouter.setup()->text(), "API key · Not configured");
    EXPECT_EQ(badgeText(openRouter), "Default · Needs setup");
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(page.row(Option::openRouter));
    EXPECT_EQ(heard->role(), QAccessible::Button);
    EXPECT_TRUE(heard->state().selected) << "the current connection's row carries the selected trait";
    EXPECT_FALSE(heard->state().checkable);
    EXPECT_EQ(heard->text(QAccessible::Name), "OpenRouter");
    EXPECT_EQ(heard->text(QAccessible::Value), "Not configured, Default · Needs setup");
    EXPECT_EQ(badgeText(*page.row(Option::claude)), "");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(page.row(Option::claude))->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page.row(Option::claude))->text(QAccessible::Value),
              "Not configured");
    EXPECT_EQ(page.feedbackSection(), nullptr);
}

TEST(AISettingsPage, ASignedInAccountCanBeChosenAndTheMenuIgnoresConnectionsThatNeedSetup)
{
    AppWindowStores stores;
    AISettingsPage page(stores.preferences, stores.aiConfiguration);
    stores.aiConfiguration.openAIChatGPTConnection.set(signedIn);
    runOneTurn();

    const SettingsProviderRow& chatGPT = *page.row(Option::chatGPT);
    EXPECT_EQ(chatGPT.method()->text() + chatGPT.setup()->text(), "Browser sign-in · Configured");
    EXPECT_EQ(badgeText(chatGPT), "");
    EXPECT_EQ(entry(page, Option::chatGPT), (MenuEntry{"ChatGPT", true}));

    page.providerMenu()->activated(static_cast<int>(Option::gemini));
    EXPECT_EQ(stores.preferences.provider(), AIProvider::openRouter) << "a menu entry that needs setup writes nothing";

    page.providerMenu()->activated(static_cast<int>(Option::chatGPT));
    EXPECT_EQ(stores.preferences.provider(), AIProvider::openAI);
    EXPECT_EQ(stores.preferences.openAIAuthMethod(), AIAuthMethod::chatGPTOAuth);
    runOneTurn();
    EXPECT_EQ(badgeText(chatGPT), "In use");
    EXPECT_EQ(badgeText(*page.row(Option::openRouter)), "");
    EXPECT_EQ(page.providerLabel()->detail()->text(), "Used for new summaries and translations.");
    EXPECT_FALSE(page.model()->text().isEmpty());
    EXPECT_NE(page.model()->text(), "—");
    EXPECT_EQ(page.providerMenu()->currentText(), "ChatGPT");
}

TEST(AISettingsPage, AModelNameFromTheServerShowsAsTypedNotAsMarkup)
{
    AppWindowStores stores;
    activate(Option::chatGPT, stores.preferences);
    stores.aiConfiguration.openAIChatGPTConnection.set(signedIn);
    const std::string name = "<b>GPT</b> <img src=\"file:///etc/passwd\">";
    stores.aiConfiguration.chatGPTModels.set(
        {ChatGPTModel{.slug = stores.preferences.chatGPTModelIdentifier(), .displayName = name}});
    AISettingsPage page(stores.preferences, stores.aiConfiguration);
    runOneTurn();

    ASSERT_EQ(page.model()->text().toStdString(), name);
    // Read as markup, the tags would vanish and the label would need far less room than the text.
    const int typedWidth = QFontMetrics(page.model()->font()).horizontalAdvance(QString::fromStdString(name));
    EXPECT_GE(page.model()->sizeHint().width(), typedWidth);
}

TEST(AISettingsPage, TheModelFollowsTheWindowIntoDarkWhenThePageWasMadeOutsideIt)
{
    AppWindowStores stores;
    activate(Option::openRouter, stores.preferences);
    stores.aiConfiguration.setTokenDraft(AIProvider::openRouter, "sk-or-test");
    ASSERT_TRUE(runTask(stores.aiConfiguration.saveToken(AIProvider::openRouter, true)));
    auto* page = new AISettingsPage(stores.preferences, stores.aiConfiguration);
    QWidget window;
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(dark);
    page->setParent(&window);
    runOneTurn();
    ASSERT_NE(page->model()->text(), "—");
    EXPECT_GT(page->model()->palette().color(QPalette::WindowText).lightness(), 200) << "light text on the dark window";

    QPalette light = dark;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(light);
    EXPECT_LT(page->model()->palette().color(QPalette::WindowText).lightness(), 50);
}

TEST(AISettingsPage, ARunningSignInShowsConnectingUnlessChatGPTIsTheDefault)
{
    struct Case {
        Option current;
        QString badge;
        MenuEntry menu;
    };
    const std::vector<Case> cases{
        {Option::claude, "Connecting…", {"ChatGPT — Needs setup", false}},
        {Option::chatGPT, "Default · Needs setup", {"ChatGPT — Needs setup", true}},
    };
    for (const auto& testCase : cases) {
        AppWindowStores stores;
        activate(testCase.current, stores.preferences);
        AISettingsPage page(stores.preferences, stores.aiConfiguration);
        stores.aiConfiguration.openAIChatGPTConnection.set(signingIn);
        runOneTurn();
        const SettingsProviderRow& chatGPT = *page.row(Option::chatGPT);
        EXPECT_TRUE(chatGPT.setup()->text() == "Not configured");
        EXPECT_EQ(badgeText(chatGPT), testCase.badge) << rawValue(testCase.current);
        EXPECT_EQ(entry(page, Option::chatGPT), testCase.menu) << rawValue(testCase.current);
    }
}

TEST(AISettingsPage, AKeySavedElsewhereConfiguresItsRowAndLeavesItsMessageOnThePage)
{
    AppWindowStores stores;
    AISettingsPage page(stores.preferences, stores.aiConfiguration);
    stores.aiConfiguration.setTokenDraft(AIProvider::openRouter, "sk-or-v1-abc");
    ASSERT_TRUE(runTask(stores.aiConfiguration.saveToken(AIProvider::openRouter, true)));
    runOneTurn();

    EXPECT_EQ(badgeText(*page.row(Option::openRouter)), "In use");
    const SettingsProviderRow& openRouter = *page.row(Option::openRouter);
    EXPECT_EQ(openRouter.setup()->text(), "Configured");
    const auto drawnColour = [](const QWidget& widget) { return widget.palette().color(widget.foregroundRole()); };
    EXPECT_EQ(drawnColour(*openRouter.setup()), OrvaneSystemColors::success().resolved(openRouter.palette()));
    EXPECT_EQ(drawnColour(*openRouter.badge()->label()), openRouter.palette().color(QPalette::Highlight));
    EXPECT_EQ(page.providerMenu()->currentText(), "OpenRouter");
    ASSERT_NE(page.feedbackSection(), nullptr);
    EXPECT_EQ(page.feedbackSection()->feedback(), *stores.aiConfiguration.feedback());

    stores.aiConfiguration.setTokenDraft(AIProvider::claude, "x");
    runOneTurn();
    EXPECT_EQ(page.feedbackSection(), nullptr);
}

TEST(AISettingsPage, AKeyInALockedKeyringShowsLockedInPlaceOfItsState)
{
    AppWindowStores stores;
    AISettingsPage page(stores.preferences, stores.aiConfiguration);
    stores.aiConfiguration.configuredTokenProviders = std::set<AIProvider>{AIProvider::openRouter, AIProvider::claude};
    stores.aiConfiguration.lockedConnections = std::set<Option>{Option::openRouter, Option::claude};
    runOneTurn();

    const SettingsProviderRow& inUse = *page.row(Option::openRouter);
    EXPECT_EQ(inUse.method()->text() + inUse.setup()->text(), "API key · Locked in the keyring");
    EXPECT_EQ(badgeText(inUse), "") << "the state is said once";
    EXPECT_TRUE(inUse.isAccessibleSelected()) << "still the connection in use";
    EXPECT_EQ(page.row(Option::claude)->setup()->text(), "Locked in the keyring");
    EXPECT_EQ(entry(page, Option::claude).text, "Claude") << "configured, so it can be chosen";

    stores.aiConfiguration.lockedConnections = std::set<Option>{};
    runOneTurn();
    EXPECT_EQ(inUse.setup()->text(), "Configured");
    EXPECT_EQ(badgeText(inUse), "In use");
}

TEST(ConnectionStoresObserver, ChoosingAConnectionRefreshesOnceOnTheNextTurn)
{
    AppWindowStores stores;
    int refreshes = 0;
    ConnectionStoresObserver observer(stores.preferences, stores.aiConfiguration, [&] { ++refreshes; });
    activate(Option::chatGPT, stores.preferences);
    EXPECT_EQ(refreshes, 0);
    runOneTurn();
    EXPECT_EQ(refreshes, 1);
    runOneTurn();
    EXPECT_EQ(refreshes, 1);
}

TEST(SettingsProviderRow, ClickingARowOpensItsConnectionPage)
{
    AppWindowStores stores;
    auto* page = new AISettingsPage(stores.preferences, stores.aiConfiguration);
    SettingsRootView navigator({.categoryPage = [page](SettingsCategory) -> QWidget* { return page; },
                                .detailPage = [](const SettingsRoute&) -> QWidget* { return new QLabel; },
                                .detailTitle = [](const SettingsRoute&) { return std::string("Google Gemini"); }},
                               {});
    page->row(Option::gemini)->click();
    ASSERT_TRUE(navigator.navigation().detail().has_value());
    EXPECT_EQ(*navigator.navigation().detail(), SettingsRoute::aiConnection(Option::gemini));
}

TEST(AIProviderStatusView, EachStateHasItsWordsAndSymbol)
{
    using State = AIProviderPresentationState;
    struct Case {
        State state;
        const char* text;
        const char* symbol;
    };
    const std::vector<Case> cases{
        {State::inUse, "In use", "checkmark"},
        {State::defaultNeedsSetup, "Default · Needs setup", "exclamationmark.triangle.fill"},
        {State::connected, "Connected", "checkmark.circle.fill"},
        {State::locked, "Locked in the keyring", "lock.fill"},
        {State::defaultLocked, "Locked in the keyring", "lock.fill"},
        {State::connecting, "Connecting…", nullptr},
        {State::notConfigured, "Not configured", nullptr},
    };
    for (const auto& testCase : cases) {
        AIProviderStatusView view(testCase.state);
        EXPECT_EQ(view.label()->text(), QString::fromUtf8(testCase.text));
        EXPECT_STREQ(AIProviderStatusView::symbolName(testCase.state), testCase.symbol);
    }
}
