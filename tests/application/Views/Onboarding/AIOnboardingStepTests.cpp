#include "../AppWindowStores.h"
#include "../Settings/ChatGPTConnectionStates.h"
#include "../ViewContextFixture.h"
#include "../ViewInput.h"
#include "RunTask.h"

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "Services/AIConnectionOptionSelection.h"
#include "Domain/ChatGPTLoginSource.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Components/OrvaneSelectionPopover.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Onboarding/Carousel/AIProviderCarousel.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselArrow.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselNavigation.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Onboarding/Steps/AIOnboardingConnectionPanel.h"
#include "Views/Onboarding/Steps/APIKeyOnboardingForm.h"
#include "Views/Onboarding/Steps/OpenAIOnboardingLoginButton.h"
#include "Views/Onboarding/Steps/OpenAIOnboardingLoginControl.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include "ReducedMotion.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using Option = AIConnectionOption;
using ConnectionState = ChatGPTConnectionState;

const ConnectionState waiting{ConnectionState::Connecting{}};
const ConnectionState failed{ConnectionState::Failed{"The sign-in timed out."}};

void sendKey(QWidget* widget, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Replaces the field's text as a person does: select all, then type (or delete).
void typeInto(SecretKeyField* field, const QString& text)
{
    field->selectAll();
    if (text.isEmpty()) {
        sendKey(field, Qt::Key_Backspace);
        return;
    }
    for (const QChar character : text) {
        sendKey(field, character == ' ' ? Qt::Key_Space : Qt::Key_A, QString(character));
    }
}

struct OnboardingViewsTest : testing::Test {
    AppWindowStores stores;
    ViewContextFixture view;

    void settle() { runPendingEvents(); }
};

TEST_F(OnboardingViewsTest, KeyFormStatesFollowTheStores)
{
    stores.preferences.claudeModelIdentifier.set("claude-removed-model");
    APIKeyOnboardingForm form(AIProvider::claude, stores.preferences, stores.aiConfiguration, view.frameClock);
    form.show();
    EXPECT_EQ(form.keyField()->placeholderText(), "sk-ant-…");
    EXPECT_EQ(form.keyringNote()->text(), "Saved to the keyring when you continue");
    EXPECT_EQ(form.keyringNote()->symbol(), "lock.fill");
    EXPECT_FALSE(form.errorLine()->isVisible());
    EXPECT_EQ(form.modelPicker()->selectedItem(), std::nullopt) << "an unknown model shows the placeholder";
    EXPECT_EQ(form.keyField()->echoMode(), QLineEdit::Password);

    // Typing writes the draft exactly as typed and clears any message.
    stores.aiConfiguration.feedback = CredentialFeedback{"Enter the Claude API key to continue.", true};
    settle();
    EXPECT_TRUE(form.errorLine()->isVisible());
    EXPECT_EQ(form.errorLine()->text(), "Enter the Claude API key to continue.");
    typeInto(form.keyField(), "  ");
    EXPECT_EQ(stores.aiConfiguration.tokenDrafts().at(AIProvider::claude), "  ");
    EXPECT_EQ(stores.aiConfiguration.feedback(), std::nullopt);
    typeInto(form.keyField(), "");
    EXPECT_EQ(stores.aiConfiguration.tokenDrafts().at(AIProvider::claude), "") << "an empty draft stays an entry";
    settle();
    EXPECT_FALSE(form.errorLine()->isVisible());

    // Saved: empty field, the keyring placeholder and note; a confirmation is no error line.
    typeInto(form.keyField(), "sk-ant-secret");
    ASSERT_TRUE(runTask(stores.aiConfiguration.saveToken(AIProvider::claude, true)));
    settle();
    EXPECT_EQ(form.keyField()->text(), "");
    EXPECT_EQ(form.keyField()->placeholderText(), "Saved in the keyring");
    EXPECT_EQ(form.keyringNote()->text(), "Already saved in the keyring");
    EXPECT_EQ(form.keyringNote()->symbol(), "checkmark.circle.fill");
    EXPECT_FALSE(form.errorLine()->isVisible());

    // While a save waits for the keyring (an unlock prompt), the note says so; after it,
    // the note follows the store again.
    stores.keychain.holdsOperations = true;
    typeInto(form.keyField(), "sk-ant-other");
    auto save = stores.aiConfiguration.saveToken(AIProvider::claude, true);
    settle();
    EXPECT_EQ(form.keyringNote()->text(), "Saving to the keyring…");
    stores.keychain.holdsOperations = false;
    stores.keychain.releaseNext();
    EXPECT_TRUE(runTask(std::move(save)));
    settle();
    EXPECT_EQ(form.keyringNote()->text(), "Already saved in the keyring");

    // Return in the key field is not the form's: it passes on.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.keyField(), &returnKey);
    EXPECT_FALSE(returnKey.isAccepted());
}

TEST_F(OnboardingViewsTest, TheModelPickersPopUpAndItsScrollBarAreDarkLikeTheSetupWindow)
{
    OnboardingWindow window(false, [] {});
    auto form = std::make_unique<APIKeyOnboardingForm>(AIProvider::openAI, stores.preferences, stores.aiConfiguration,
                                                       view.frameClock);
    OrvaneSelectionPicker* picker = form->modelPicker();
    window.setContent(std::move(form));
    window.show();
    settle();
    click(picker);
    settle();
    OrvaneSelectionPopover* popover = picker->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->palette().color(QPalette::Window), OnboardingPalette::canvas);
    QScrollBar* scrollBar = popover->list()->verticalScrollBar();
    EXPECT_EQ(scrollBar->palette().color(QPalette::Button), OnboardingPalette::raised);
    if (scrollBar->isVisible()) {
        const QImage drawn = scrollBar->grab().toImage();
        EXPECT_LT(drawn.pixelColor(drawn.width() / 2, drawn.height() - 3).lightness(), 80) << "the scroll bar's track";
    }
    click(picker);
    settle();
}

TEST_F(OnboardingViewsTest, KeyPlaceholdersNameEachProvidersPrefix)
{
    EXPECT_EQ(APIKeyOnboardingForm::keyPlaceholder(AIProvider::openRouter, false), "sk-or-v1-…");
    EXPECT_EQ(APIKeyOnboardingForm::keyPlaceholder(AIProvider::openAI, false), "sk-…");
    EXPECT_EQ(APIKeyOnboardingForm::keyPlaceholder(AIProvider::gemini, false), "AIza…");
    EXPECT_EQ(APIKeyOnboardingForm::keyPlaceholder(AIProvider::gemini, true), "Saved in the keyring");
}

TEST_F(OnboardingViewsTest, SignInControlShowsEachState)
{
    activate(Option::chatGPT, stores.preferences);
    OpenAIOnboardingLoginControl control(stores.preferences, stores.aiConfiguration, view.context);
    control.show();
    struct Case {
        const char* name;
        ConnectionState connection;
        bool selected;
        QString title;
        std::string trailing;
        QString status;
        std::string statusSymbol;
        bool enabled;
    };
    const Case cases[] = {
        {"signed out", signedOut, true, "Log in with ChatGPT", "arrow.up.right",
         "Secure sign-in opens in your browser.", "lock.fill", true},
        {"waiting", waiting, true, "Waiting for ChatGPT…", "", "Complete sign-in in your browser.", "safari", false},
        {"signed in", signedIn, true, "Connected to ChatGPT", "checkmark.circle.fill",
         "Connected as person@example.com · Plus", "checkmark.circle.fill", true},
        {"signed in, not chosen", signedIn, false, "Use ChatGPT account", "arrow.up.right",
         "Connected as person@example.com · Plus", "checkmark.circle.fill", true},
        {"failed", failed, true, "Log in with ChatGPT", "arrow.up.right", "The sign-in timed out.",
         "exclamationmark.triangle.fill", true},
    };
    for (const Case& c : cases) {
        activate(c.selected ? Option::chatGPT : Option::gemini, stores.preferences);
        stores.aiConfiguration.openAIChatGPTConnection = c.connection;
        settle();
        EXPECT_EQ(control.button()->text(), c.title) << c.name;
        EXPECT_EQ(OpenAIOnboardingLoginButton::trailingSymbol(c.connection, c.selected), c.trailing) << c.name;
        EXPECT_EQ(control.button()->spinner()->isVisible(), c.trailing.empty()) << c.name;
        EXPECT_EQ(control.button()->isEnabled(), c.enabled) << c.name;
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(control.button());
        EXPECT_EQ(heard->role(), QAccessible::Button) << c.name;
        EXPECT_EQ(heard->state().selected, c.selected) << c.name << ": the selected trait";
        EXPECT_FALSE(heard->state().checkable) << c.name << ": not a check box";
        EXPECT_EQ(control.statusLine()->text(), c.status) << c.name;
        EXPECT_EQ(control.statusLine()->symbol(), c.statusSymbol) << c.name;
        EXPECT_EQ(control.cancelButton()->isVisible(), !c.enabled) << c.name;
    }
}

TEST_F(OnboardingViewsTest, ConnectedDescriptions)
{
    using Control = OpenAIOnboardingLoginControl;
    EXPECT_EQ(Control::connectedDescription("a@b.c", "pro team"), "Connected as a@b.c · Pro Team");
    EXPECT_EQ(Control::connectedDescription("a@b.c", "ENTERPRISE"), "Connected as a@b.c · Enterprise");
    EXPECT_EQ(Control::connectedDescription(std::nullopt, std::nullopt), "Connected as ChatGPT account");
    EXPECT_EQ(Control::connectedDescription("a@b.c", ""), "Connected as a@b.c");
    EXPECT_EQ(Control::connectedDescription("", "plus"), "Connected as  · Plus");
}

// With keyboard focus the sign-in button draws its ring 3 points outside its shape, 2 points
// wide in the accent at 0.9, with the button's own corner radius of 11.
TEST_F(OnboardingViewsTest, TheSignInButtonsFocusRingFollowsItsCornersThreePointsOut)
{
    QWidget window;
    // The field takes the focus the window gives when it is shown; the button is clear of the
    // pointer at the window's corner.
    (new QLineEdit(&window))->setGeometry(0, 0, 100, 24);
    auto* button = new OpenAIOnboardingLoginButton(view.context, &window);
    button->setGeometry(10, 40, 360, button->height());
    window.resize(380, 110);
    window.show();
    QApplication::setActiveWindow(&window);
    runPendingEvents();
    QImage expected = button->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(OnboardingPalette::accent, 0.9), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tarrowRoundedRect(button->shape().adjusted(-3, -3, 3, 3), 11));
    }
    button->setFocus(Qt::TabFocusReason);
    view.advance(0.5);
    const QImage ringed = button->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(ringed.size(), expected.size());
    int largest = 0;
    for (int y = 0; y < ringed.height(); ++y) {
        for (int x = 0; x < ringed.width(); ++x) {
            const QColor drawn = ringed.pixelColor(x, y);
            const QColor wanted = expected.pixelColor(x, y);
            largest = std::max({largest, std::abs(drawn.alpha() - wanted.alpha()), std::abs(drawn.red() - wanted.red()),
                                std::abs(drawn.green() - wanted.green()), std::abs(drawn.blue() - wanted.blue())});
        }
    }
    EXPECT_LE(largest, 8);
}

TEST_F(OnboardingViewsTest, TheSignInButtonChoosesTheAccountAndStartsOnlyWhenNeeded)
{
    activate(Option::claude, stores.preferences);
    stores.aiConfiguration.openAIChatGPTConnection = signedIn;
    OpenAIOnboardingLoginControl control(stores.preferences, stores.aiConfiguration, view.context);
    control.show();
    click(control.button());
    EXPECT_EQ(connectionOption(stores.preferences), Option::chatGPT);
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(), signedIn) << "a signed-in click starts nothing";

    stores.aiConfiguration.openAIChatGPTConnection = failed;
    settle();
    click(control.button());
    EXPECT_TRUE(stores.isConnecting()) << "after a failure a click signs in again";
    settle();
    EXPECT_TRUE(control.cancelButton()->isVisible());
    click(control.cancelButton());
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(), signedOut);

    // "Cancel" also ends a sign-in the settings window started.
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::settings);
    settle();
    click(control.cancelButton());
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(), signedOut);
}

struct PanelTest : OnboardingViewsTest {
    std::unique_ptr<AIOnboardingConnectionPanel> panel;

    void open(Option option)
    {
        activate(option, stores.preferences);
        panel = std::make_unique<AIOnboardingConnectionPanel>(stores.preferences, stores.aiConfiguration, view.context);
        panel->show();
        settle();
    }
    template <class Details>
    Details* details() const
    {
        return dynamic_cast<Details*>(panel->details());
    }
    void choose(Option option)
    {
        while (panel->carousel()->selection() != option) {
            click(panel->carousel()->navigation()->nextArrow());
        }
        settle();
    }
};

TEST_F(PanelTest, ChoosingAConnectionWritesItAndReplacesTheSetupView)
{
    open(Option::chatGPT);
    EXPECT_EQ(panel->size(), AIOnboardingConnectionPanel::panelSize);
    EXPECT_EQ(panel->detailsArea()->height(), AIOnboardingConnectionPanel::detailsHeight);
    ASSERT_NE(details<OpenAIOnboardingLoginControl>(), nullptr);

    choose(Option::openAIAPIKey);
    EXPECT_EQ(stores.preferences.provider(), AIProvider::openAI);
    EXPECT_EQ(stores.preferences.openAIAuthMethod(), AIAuthMethod::apiKey);
    ASSERT_NE(details<APIKeyOnboardingForm>(), nullptr);
    EXPECT_EQ(details<APIKeyOnboardingForm>()->provider(), AIProvider::openAI);
    EXPECT_TRUE(panel->detailsTransition()->isRunning());
    view.advance(0.3);
    EXPECT_FALSE(panel->detailsTransition()->isRunning());

    // Changed from elsewhere (the settings window): the panel follows.
    activate(Option::chatGPT, stores.preferences);
    settle();
    EXPECT_EQ(panel->carousel()->selection(), Option::chatGPT);
    ASSERT_NE(details<OpenAIOnboardingLoginControl>(), nullptr);
    EXPECT_EQ(stores.preferences.openAIAuthMethod(), AIAuthMethod::chatGPTOAuth);
}

TEST_F(PanelTest, MovingAwayEndsOnlyTheSetupWindowsSignInAndClearsTheMessage)
{
    open(Option::chatGPT);
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::onboarding);
    choose(Option::openAIAPIKey);
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(), signedOut);

    choose(Option::chatGPT);
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(), signedOut) << "coming back starts nothing";
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::settings);
    choose(Option::openAIAPIKey);
    EXPECT_TRUE(stores.isConnecting()) << "the settings window's sign-in goes on";
    stores.aiConfiguration.cancelChatGPTLogin();

    stores.aiConfiguration.feedback = CredentialFeedback{"Enter the OpenAI API key to continue.", true};
    settle();
    EXPECT_TRUE(details<APIKeyOnboardingForm>()->errorLine()->isVisible());
    choose(Option::openRouter);
    EXPECT_EQ(stores.aiConfiguration.feedback(), std::nullopt);
    EXPECT_FALSE(details<APIKeyOnboardingForm>()->errorLine()->isVisible());
}

TEST_F(PanelTest, ASignInRefreshesTheControlOnceAndKeepsIt)
{
    open(Option::chatGPT);
    auto* control = details<OpenAIOnboardingLoginControl>();
    ASSERT_NE(control, nullptr);
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::onboarding);
    settle();
    EXPECT_EQ(control->button()->text(), "Waiting for ChatGPT…");
    // The store's listener is not needed to finish here: the sign-in ends and the account shows.
    stores.aiConfiguration.cancelChatGPTLogin();
    stores.aiConfiguration.openAIChatGPTConnection = signedIn;
    settle();
    EXPECT_EQ(details<OpenAIOnboardingLoginControl>(), control) << "the same view, updated";
    EXPECT_EQ(control->button()->text(), "Connected to ChatGPT");
}

TEST_F(PanelTest, TheSetupViewChangeStillMovesUnderReducedMotion)
{
    const ReducedMotion reduced(true);
    open(Option::gemini);
    choose(Option::claude);
    EXPECT_TRUE(panel->detailsTransition()->isRunning());
    const auto layers = panel->detailsTransition()->presentedLayers();
    ASSERT_EQ(layers.size(), 2U);
    EXPECT_EQ(layers[1].look.anchor, QPointF(0.5, 0));
    EXPECT_NEAR(layers[1].look.scale, 0.985, 1e-9);
    view.advance(0.3);
    EXPECT_FALSE(panel->detailsTransition()->isRunning());
}

} // namespace
