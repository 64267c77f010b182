/*
 * Checks the General page and the function that decides its launch-at-login and keep-open display.
 * The fixture holds the owners the page works with: the preferences store, AppState, a
 * launch-at-login controller over a fake service, and counters in place of the program's
 * callbacks. A test builds a page over them with makePage, clicks and reads the owner, or changes
 * the owner, settles and reads the widget. The page shows what the owner reports rather than what
 * was clicked, which matters most when the desktop refuses a change.
 */
#include "../AppWindowStores.h"
#include "../ViewInput.h"
#include "SettingsPageFakes.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Pages/GeneralSettingsPage.h"
#include "Views/Settings/Pages/GeneralSettingsPresentation.h"
#include "fake/FakeApplicationActivation.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using LoginState = LaunchAtLoginController::State;

// Delivers queued changes to the page. The reset test also relies on it to let an answered
// confirmation box go.
void settleGeneralPage()
{
    QCoreApplication::processEvents();
}

// Finds a button by its exact text and returns null when there is none, so check the result before
// use. The cast relies on the box's buttons being push buttons, as those a message box makes
// itself are.
QPushButton* resetBoxButton(QMessageBox& box, const QString& title)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) {
            return static_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

class GeneralSettingsPageTest : public ::testing::Test {
protected:
    GeneralSettingsPageTest()
    {
        // The storage must be installed before AppState is built. That is why `appState` is a
        // pointer filled in here: a plain member would be built before this body runs.
        TarrowPreferenceStorage::install(stores.defaults);
        appState = std::make_unique<AppState>();
    }

    // Takes `sendsUsageData` as it stands at the call, so a test changes it first. The callbacks
    // write into the fixture, so the page must not outlive it; a local in the test body never
    // does.
    std::unique_ptr<GeneralSettingsPage> makePage()
    {
        auto page = std::make_unique<GeneralSettingsPage>(
            *appState, stores.preferences, launchAtLogin, sendsUsageData,
            GeneralSettingsPage::Callbacks{
                .onSetKeepTarrowOpen = [this](bool keepOpen) { keepOpenWrites.push_back(keepOpen); },
                .onShowOnboarding = [this] { ++onboardingShown; },
                .onReset = [this] { ++resets; }});
        page->resize(600, 800);
        page->show();
        return page;
    }

    AppWindowStores stores;
    std::unique_ptr<AppState> appState;
    FakeLoginItemService loginItem;
    FakeApplicationActivation activation;
    // Declared after the two fakes it is handed, so they are built before it and destroyed after
    // it.
    LaunchAtLoginController launchAtLogin{loginItem, activation};
    bool sendsUsageData = true;
    // Keeps each value written, not just the last, so a test can also see that nothing was written
    // again.
    std::vector<bool> keepOpenWrites;
    int onboardingShown = 0;
    int resets = 0;
};

} // namespace

TEST(GeneralSettingsPresentation, TheLoginItemsStateDecidesTheSwitchAndTheApprovalRow)
{
    // While approval is pending the switch reads off but can still be used, and this is the one
    // state with the approval row. Only the unavailable state disables the switch.
    const struct {
        LoginState state;
        const char* detail;
        bool on;
        bool enabled;
        bool approvalRow;
    } cases[] = {
        {LoginState::disabled, "Start Orvane automatically after you sign in.", false, true, false},
        {LoginState::enabled, "Orvane starts automatically after you sign in.", true, true, false},
        {LoginState::requiresApproval, "Allow Orvane in your desktop settings to finish enabling it.", false, true,
         true},
        {LoginState::unavailable, "Launch at login is unavailable in this build.", false, false, false},
    };
    for (const auto& expected : cases) {
        const auto shown = GeneralSettingsPresentation::make(expected.state, std::nullopt, false);
        EXPECT_EQ(shown.launchAtLoginDetail, expected.detail);
        EXPECT_EQ(shown.launchAtLoginOn, expected.on) << expected.detail;
        EXPECT_EQ(shown.launchAtLoginSwitchEnabled, expected.enabled) << expected.detail;
        EXPECT_EQ(shown.showsApprovalRow, expected.approvalRow) << expected.detail;
    }
    // The symbol follows the last argument, keep-open; the login state is the same in all three
    // calls.
    EXPECT_EQ(GeneralSettingsPresentation::make(LoginState::disabled, std::nullopt, true).keepOpenSymbol, "lock.fill");
    EXPECT_TRUE(GeneralSettingsPresentation::make(LoginState::disabled, std::nullopt, true).keepOpenSymbolAccented);
    EXPECT_EQ(GeneralSettingsPresentation::make(LoginState::disabled, std::nullopt, false).keepOpenSymbol, "lock.open");
}

TEST_F(GeneralSettingsPageTest, TheSwitchesWriteToTheirOwnersAndFollowChangesMadeElsewhere)
{
    auto page = makePage();
    EXPECT_FALSE(page->keepOpenSwitch()->isChecked());
    EXPECT_TRUE(page->autoCloseSwitch()->isChecked());
    EXPECT_TRUE(page->usageDataSwitch()->isChecked());

    // Keep-open goes only through the runtime's callback, never into the shell state.
    page->keepOpenSwitch()->click();
    EXPECT_EQ(keepOpenWrites, std::vector<bool>{true});
    EXPECT_FALSE(appState->keepTarrowOpen());

    page->autoCloseSwitch()->click();
    page->usageDataSwitch()->click();
    // Read without settling: a click writes to the store at once, and only the way back to the
    // page waits for a turn.
    EXPECT_FALSE(stores.preferences.automaticallyClosesUnattendedResults());
    EXPECT_FALSE(stores.preferences.sharesAnonymousUsageData());

    // The panel's padlock turns keep-open on: the switch and the symbol follow on the next turn.
    appState->setKeepTarrowOpen(true);
    settleGeneralPage();
    EXPECT_TRUE(page->keepOpenSwitch()->isChecked());
    EXPECT_EQ(page->keepOpenSymbol()->icon(), OrvaneSelectionIcon::system("lock.fill"));
    // An accented symbol takes the page's highlight colour, so it is compared with that palette
    // entry.
    EXPECT_EQ(page->keepOpenSymbol()->palette().color(QPalette::WindowText),
              page->palette().color(QPalette::Highlight));
    EXPECT_EQ(keepOpenWrites.size(), 1u) << "showing a change writes nothing";

    stores.preferences.automaticallyClosesUnattendedResults.set(true);
    settleGeneralPage();
    EXPECT_TRUE(page->autoCloseSwitch()->isChecked());

    page->openOnboardingButton()->click();
    EXPECT_EQ(onboardingShown, 1);
}

// Built without an analytics endpoint, the program sends nothing: the switch says so, reads off
// and cannot be changed, and the stored choice stays for a build that sends.
TEST_F(GeneralSettingsPageTest, ABuildThatSendsNoUsageDataShowsTheSwitchOffDisabledAndKeepsTheChoice)
{
    // This page lives for one statement and gives the text of a build that does send, for contrast
    // with the page built below.
    EXPECT_EQ(makePage()->usageDataLabel()->detail()->text(),
              "Help improve Orvane by sharing which features are used.");

    sendsUsageData = false;
    // The rest depends on the stored choice being on: only then does a switch that reads off show
    // that the build decides and not the preference.
    ASSERT_TRUE(stores.preferences.sharesAnonymousUsageData());
    auto page = makePage();
    EXPECT_FALSE(page->usageDataSwitch()->isChecked());
    EXPECT_FALSE(page->usageDataSwitch()->isEnabled());
    EXPECT_EQ(page->usageDataLabel()->detail()->text(), "This build sends no usage data.");
    EXPECT_EQ(page->usageDataSwitch()->accessibleDescription(), "This build sends no usage data.");
    // Neither a click on the disabled switch nor a write to the store may turn it on, and the
    // stored choice must come through both unchanged.
    page->usageDataSwitch()->click();
    stores.preferences.sharesAnonymousUsageData.set(true);
    settleGeneralPage();
    EXPECT_FALSE(page->usageDataSwitch()->isChecked());
    EXPECT_FALSE(page->usageDataSwitch()->isEnabled());
    EXPECT_TRUE(stores.preferences.sharesAnonymousUsageData());
}

TEST_F(GeneralSettingsPageTest, TheAutoCloseDelayShowsWholeSecondsAndWaitsWhileAutoCloseIsOff)
{
    stores.preferences.unattendedResultTimeout.set(4.6);
    auto page = makePage();
    SettingsSliderRow* delay = page->autoCloseDelay();
    // The label drops the fraction, 4.6 to 4, and the store keeps 4.6.
    EXPECT_EQ(delay->valueLabel()->text(), "4 s");
    EXPECT_EQ(delay->minimumLabel()->text(), "1 s");
    EXPECT_EQ(delay->maximumLabel()->text(), "30 s");
    EXPECT_TRUE(delay->isEnabled());
    EXPECT_EQ(stores.preferences.unattendedResultTimeout(), 4.6) << "showing the value writes nothing";

    // Moves the slider as a person would, by one step. The result must be a whole 6.0, so the
    // fraction of 4.6 does not survive an actual change.
    delay->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(stores.preferences.unattendedResultTimeout(), 6.0);

    page->autoCloseSwitch()->click();
    settleGeneralPage();
    EXPECT_FALSE(delay->isEnabled());
    EXPECT_EQ(stores.preferences.unattendedResultTimeout(), 6.0) << "the delay keeps its value";
    page->autoCloseSwitch()->click();
    settleGeneralPage();
    EXPECT_TRUE(delay->isEnabled());
}

TEST_F(GeneralSettingsPageTest, LaunchAtLoginShowsTheDesktopsStateItsApprovalRowAndItsError)
{
    auto page = makePage();
    EXPECT_FALSE(page->approvalRow()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->launchAtLoginError()->isVisibleTo(page.get()));

    page->launchAtLoginSwitch()->click();
    settleGeneralPage();
    EXPECT_TRUE(page->launchAtLoginSwitch()->isChecked());
    EXPECT_EQ(page->launchAtLoginLabel()->detail()->text(), "Orvane starts automatically after you sign in.");

    // Makes the service refuse the next change. The click asks to turn launch at login off, the
    // item stays enabled, and the switch has to go back to on.
    loginItem.failure = EACCES;
    page->launchAtLoginSwitch()->click();
    settleGeneralPage();
    EXPECT_TRUE(page->launchAtLoginSwitch()->isChecked()) << "the state the desktop reports, not the one asked for";
    ASSERT_TRUE(page->launchAtLoginError()->isVisibleTo(page.get()));
    // The expected text comes from the controller, so the page must show that message without
    // rewording it.
    EXPECT_EQ(page->launchAtLoginError()->text()->text().toStdString(), *launchAtLogin.errorMessage());
    EXPECT_EQ(page->launchAtLoginError()->text()->textFormat(), Qt::PlainText);

    // Changes the state behind the controller's back, as a desktop could; refresh() makes the
    // controller read it again.
    loginItem.currentStatus = LoginItemStatus::requiresApproval;
    launchAtLogin.refresh();
    settleGeneralPage();
    EXPECT_FALSE(page->launchAtLoginError()->isVisibleTo(page.get())) << "a new state clears the error";
    EXPECT_FALSE(page->launchAtLoginSwitch()->isChecked());
    ASSERT_TRUE(page->approvalRow()->isVisibleTo(page.get()));
    page->openLoginItemsButton()->click();
    EXPECT_EQ(loginItem.settingsOpened, 1);

    // A login item that is not found gives the unavailable look: switch off and disabled, and the
    // approval row gone again.
    loginItem.currentStatus = LoginItemStatus::notFound;
    launchAtLogin.refresh();
    settleGeneralPage();
    EXPECT_FALSE(page->launchAtLoginSwitch()->isEnabled());
    EXPECT_FALSE(page->launchAtLoginSwitch()->isChecked());
    EXPECT_FALSE(page->approvalRow()->isVisibleTo(page.get()));
}

TEST_F(GeneralSettingsPageTest, ResetAsksFirstAndOnlyTheResetButtonResets)
{
    auto page = makePage();
    EXPECT_EQ(page->resetButton()->text(), "Reset…");

    // Escape and Return both answer Cancel.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // The click returns with the box still open, so the page must not wait inside it; a
        // blocking dialog would stop the test here.
        page->resetButton()->click();
        QMessageBox* box = page->resetConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Reset all preferences?");
        EXPECT_EQ(box->informativeText(),
                  "This cannot be undone. Your saved results and AI credentials will not be deleted.");
        EXPECT_EQ(resets, 0) << "asking changes nothing";
        pressKey(box, key);
        settleGeneralPage();
        // Each round has to end with no box left, so the next click opens a new one and the
        // pointer is fetched again.
        EXPECT_EQ(page->resetConfirmation(), nullptr);
        EXPECT_EQ(resets, 0);
    }

    // Two clicks must leave one question open: after a single answer there is one reset and no
    // second box waiting.
    page->resetButton()->click();
    page->resetButton()->click();
    QPushButton* reset = resetBoxButton(*page->resetConfirmation(), "Reset");
    ASSERT_NE(reset, nullptr);
    reset->click();
    settleGeneralPage();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(page->resetConfirmation(), nullptr);
}
