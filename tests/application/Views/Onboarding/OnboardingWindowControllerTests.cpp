/*
 * Drives the setup window through its controller and checks what a presentation leaves behind in
 * the window, the flow and the stores. A typical test stores a provider choice, shows a step,
 * stores another choice as a person would in the window, and closes; closing may then put the
 * first choice back. The order matters, because showing records the choice found at that moment as
 * the earlier one. The last test needs no window: it checks the arithmetic that places one on a
 * screen.
 */
#include "../AppWindowStores.h"
#include "../OnboardingServices.h"
#include "../ViewContextFixture.h"

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "Views/Components/WindowPlacement.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/Onboarding/Steps/OnboardingStepView.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "fake/FakeDesktopCompositing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using Selection = AISelectionSnapshot;

// Members are built in the order written and destroyed in reverse. The services need the stores
// and the clock of the view fixture, and the controller needs all of these, so it stays last: it
// is built when they exist and gone before they are.
struct OnboardingWindowTest : testing::Test {
    AppWindowStores stores;
    FakeDesktopCompositing compositing;
    ViewContextFixture view;
    OnboardingServices services{stores, view.clock};
    int completions = 0;
    OnboardingWindowController controller{services.controllerServices(stores, compositing, view.context),
                                          [this] { ++completions; }};

    // Writes provider and sign-in method one after the other, straight into the preferences.
    // Called before show it sets the choice that closing may restore; called after show it plays
    // the person choosing in the window.
    void choose(Selection selection)
    {
        stores.preferences.provider.set(selection.provider);
        stores.preferences.openAIAuthMethod.set(selection.authMethod);
    }
    Selection current() const { return {stores.preferences.provider(), stores.preferences.openAIAuthMethod()}; }
    // Asks the controller on each call instead of keeping a reference, so a test reads the window
    // of the latest show. The cast is unchecked and relies on the controller's window being an
    // OnboardingWindow.
    OnboardingWindow& window() const { return static_cast<OnboardingWindow&>(controller.window()); }
};

TEST_F(OnboardingWindowTest, ShowOpensAFreshFramelessWindowAtTheStep)
{
    EXPECT_FALSE(controller.isWindowVisible());
    choose({AIProvider::gemini, AIAuthMethod::apiKey});
    controller.show(OnboardingStep::welcome);
    EXPECT_TRUE(controller.isWindowVisible());
    EXPECT_TRUE(window().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window().size(), QSize(800, 520));
    EXPECT_EQ(controller.currentStep(), OnboardingStep::welcome);
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_EQ(window().content(), controller.view());
    EXPECT_EQ(controller.selectionBeforePresentation(), (Selection{AIProvider::gemini, AIAuthMethod::apiKey}));

    // A second show while open, moved on to the shortcut step, starts a fresh flow.
    controller.view()->flow().moveForward();
    // Marks the first flow, so that finding the mark gone after the second show proves that no
    // state was carried over.
    controller.view()->flow().setTrialCompleted(true);
    // Kept for comparing addresses only; the second show replaces this content, so it must not be
    // dereferenced afterwards.
    const QWidget* firstContent = window().content();
    choose({AIProvider::claude, AIAuthMethod::apiKey});
    controller.show(OnboardingStep::ai);
    EXPECT_EQ(controller.currentStep(), OnboardingStep::ai);
    EXPECT_NE(window().content(), firstContent) << "every show builds the content anew";
    EXPECT_FALSE(controller.view()->flow().trialCompleted());
    EXPECT_EQ(controller.view()->flow().aiSelectionSnapshot(), std::nullopt);
    EXPECT_EQ(controller.selectionBeforePresentation(), (Selection{AIProvider::claude, AIAuthMethod::apiKey}));
}

TEST_F(OnboardingWindowTest, ClosingPutsBackTheChoiceOnlyWhileChatGPTSignInIsUnfinished)
{
    const Selection before{AIProvider::openRouter, AIAuthMethod::apiKey};
    const Selection chatGPT{AIProvider::openAI, AIAuthMethod::chatGPTOAuth};
    struct Case {
        const char* name;
        Selection chosen;
        ChatGPTConnectionState connection;
        Selection expected;
    };
    // The earlier choice returns only if OpenAI with ChatGPT sign-in is chosen and the connection
    // is not Connected. In the first case OpenRouter with a key is recorded, ChatGPT is chosen,
    // the connection is Disconnected, and closing gives OpenRouter back. In the fourth the
    // connection is Disconnected too, but Gemini needs no such sign-in and stays.
    const Case cases[] = {
        {"sign-in not finished", chatGPT, {ChatGPTConnectionState::Disconnected{}}, before},
        {"sign-in failed", chatGPT, {ChatGPTConnectionState::Failed{"The sign-in was refused."}}, before},
        {"sign-in finished", chatGPT, {ChatGPTConnectionState::Connected{"person@example.com", "plus"}}, chatGPT},
        {"another provider chosen",
         {AIProvider::gemini, AIAuthMethod::apiKey},
         {ChatGPTConnectionState::Disconnected{}},
         {AIProvider::gemini, AIAuthMethod::apiKey}},
        {"OpenAI with a key",
         {AIProvider::openAI, AIAuthMethod::apiKey},
         {ChatGPTConnectionState::Disconnected{}},
         {AIProvider::openAI, AIAuthMethod::apiKey}},
    };
    for (const Case& c : cases) {
        // Each pass starts from the same choice again, since a case such as the finished sign-in
        // leaves its own choice in the stores, and the next show would record that one.
        choose(before);
        controller.show(OnboardingStep::ai);
        choose(c.chosen);
        // The connection is assigned directly, so the case tests the decision made on closing
        // without running a sign-in.
        stores.aiConfiguration.openAIChatGPTConnection = c.connection;
        controller.close();
        EXPECT_FALSE(controller.window().isVisible()) << c.name;
        EXPECT_EQ(current(), c.expected) << c.name;
        EXPECT_EQ(controller.selectionBeforePresentation(), std::nullopt) << c.name;
    }
    // The restored choice is stored, not only published.
    choose(before);
    controller.show(OnboardingStep::ai);
    choose(chatGPT);
    stores.aiConfiguration.openAIChatGPTConnection = ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}};
    controller.close();
    // A second store over the same defaults sees only what was written to them, so a value held
    // just in the first store's memory would not pass.
    AppPreferencesStore reloaded(stores.defaults);
    EXPECT_EQ(reloaded.provider(), AIProvider::openRouter);
    EXPECT_EQ(reloaded.openAIAuthMethod(), AIAuthMethod::apiKey);
}

TEST_F(OnboardingWindowTest, ClosingCancelsItsOwnSignInAndRestoresTheChoice)
{
    choose({AIProvider::openRouter, AIAuthMethod::apiKey});
    controller.show(OnboardingStep::ai);
    choose({AIProvider::openAI, AIAuthMethod::chatGPTOAuth});
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::onboarding);
    // Without a sign-in under way, closing would have nothing to cancel and the Disconnected check
    // below would hold for no reason.
    ASSERT_TRUE(stores.isConnecting());

    controller.close();
    EXPECT_EQ(stores.aiConfiguration.openAIChatGPTConnection(),
              ChatGPTConnectionState{ChatGPTConnectionState::Disconnected{}});
    EXPECT_EQ(current(), (Selection{AIProvider::openRouter, AIAuthMethod::apiKey}));

    controller.show(OnboardingStep::ai);
    // Same window, but the sign-in names settings as its source. Closing looks at the source, not
    // just at whether a sign-in is running.
    stores.aiConfiguration.startChatGPTLogin(ChatGPTLoginSource::settings);
    controller.close();
    EXPECT_TRUE(stores.isConnecting()) << "a sign-in started from settings is left alone";
    // Ends the sign-in that closing rightly left running, so that none is pending when the fixture
    // is destroyed.
    stores.aiConfiguration.cancelChatGPTLogin();
}

TEST_F(OnboardingWindowTest, FinishingRunsOnCompleteThenTheCloseHandling)
{
    choose({AIProvider::openRouter, AIAuthMethod::apiKey});
    controller.show(OnboardingStep::tryIt);
    // Leaves the ChatGPT choice without a connection on purpose. Finishing then has something to
    // restore, which is how the test sees that the close handling ran after completion.
    choose({AIProvider::openAI, AIAuthMethod::chatGPTOAuth});
    ASSERT_TRUE(stores.foregroundSurfaces.isPresented(ForegroundSurfaceActivationController::Surface::onboarding));

    // Escape belongs to the shortcut recorder: it does not close the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the content, as from a focused child; a key event that a widget ignores
    // travels on to its parent, so the window would get it too. Delivery is immediate and needs no
    // event loop.
    QCoreApplication::sendEvent(window().content(), &escape);
    EXPECT_TRUE(controller.isWindowVisible());

    controller.view()->flow().completeOnboarding();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(controller.window().isVisible());
    EXPECT_TRUE(stores.preferences.hasCompletedOnboarding());
    EXPECT_EQ(current(), (Selection{AIProvider::openRouter, AIAuthMethod::apiKey})) << "the close handling ran";
    EXPECT_EQ(controller.selectionBeforePresentation(), std::nullopt);
    EXPECT_FALSE(stores.foregroundSurfaces.isPresented(ForegroundSurfaceActivationController::Surface::onboarding));

    // Closing from the welcome step's "Set up later" completes nothing.
    stores.preferences.hasCompletedOnboarding.set(false);
    // The count stays at 1 from the first half, and the flag was just cleared, so either one
    // changing would show that dismissing was taken for finishing.
    controller.show(OnboardingStep::welcome);
    controller.view()->flow().dismissWithoutCompleting();
    EXPECT_FALSE(controller.window().isVisible());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(stores.preferences.hasCompletedOnboarding());
}

// The window activates after it is shown, as a window manager activates it: the first control
// of the step it opens on still shows its keyboard focus.
TEST_F(OnboardingWindowTest, TheStepItOpensOnShowsItsFirstControlsKeyboardFocus)
{
    for (const OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::action}) {
        SCOPED_TRACE(static_cast<int>(step));
        controller.show(step);
        // Stands in for the window manager. It comes after show on purpose: the focus was set
        // while the window was inactive and must still count as keyboard focus once the activation
        // arrives.
        QApplication::setActiveWindow(&window());
        runPendingEvents();
        ASSERT_TRUE(window().isActiveWindow());
        // Gives null both when nothing has the focus and when another kind of widget has it, and
        // the assertion below stops the test in either case.
        auto* focused = dynamic_cast<TarrowEnvironmentButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, controller.view()->stepView()->firstFocus());
        EXPECT_TRUE(focused->hasKeyboardFocus());
        controller.close();
        runPendingEvents();
    }
}

TEST_F(OnboardingWindowTest, TranslucentOnlyWhileCompositedAndMadeAgainWhenThatChanges)
{
    // One controller goes through both changes, composited to opaque and back, so a window kept
    // from the previous show with the wrong attribute would be noticed.
    for (const bool composited : {true, false, true}) {
        compositing.compositing = composited;
        controller.show(OnboardingStep::welcome);
        EXPECT_EQ(window().isTranslucent(), composited);
        EXPECT_EQ(window().testAttribute(Qt::WA_TranslucentBackground), composited);
        // An empty mask means that no shape is cut. While composited the corners are left to
        // transparency; otherwise the mask leaves out the corner at (0, 0) and keeps (400, 260),
        // the middle of 800 by 520.
        EXPECT_EQ(window().mask().isEmpty(), composited) << "opaque: cut to the rounded shape";
        if (!composited) {
            EXPECT_FALSE(window().mask().contains(QPoint(0, 0)));
            EXPECT_TRUE(window().mask().contains(QPoint(400, 260)));
        }
        controller.close();
    }
}

TEST_F(OnboardingWindowTest, RaiseAfterSignInShowsTheWindowKeepingItsContent)
{
    controller.show(OnboardingStep::ai);
    const QWidget* content = window().content();
    window().showMinimized();
    // Unlike show, raising must not build the content anew, because the person's place in the flow
    // would go with it; hence the comparison of the content's address below.
    controller.raiseAfterSignIn();
    EXPECT_TRUE(controller.isWindowVisible());
    EXPECT_EQ(window().content(), content);
}

TEST_F(OnboardingWindowTest, TooltipsInTheSetupWindowAreDarkAndElsewhereTheDesktops)
{
    // Sends the tooltip event itself, so no pointer has to rest on the widget. The event carries
    // the same point twice, in the widget's coordinates and on the screen.
    const auto showTip = [](QWidget* widget) {
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(widget, &event);
    };
    QWidget other;
    other.show();
    showTip(&other);
    // The tooltip palette is one for the whole application, so it is read after a tip of an
    // ordinary window and before the setup window exists, as the look to come back to.
    const QPalette desktop = QToolTip::palette();
    controller.show(OnboardingStep::welcome);
    runPendingEvents();
    showTip(window().content());
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), OnboardingPalette::raised);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), OnboardingPalette::primary);

    showTip(&other);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), desktop.color(QPalette::ToolTipBase))
        << "another window's tooltips keep the desktop's look";
}

TEST(WindowPlacementTest, CentresOnTheScreenUnderThePointerRoundingHalvesAway)
{
    // The two rectangles differ on purpose: the first screen loses 25 pixels at the top of its
    // available area. The odd sizes make the centres fall on halves.
    const std::vector<WindowPlacement::Screen> screens{
        {"DP-1", QRect(0, 0, 1401, 900), QRect(0, 25, 1401, 875)},
        {"DP-2", QRect(1401, 0, 1000, 800), QRect(1401, 0, 1000, 801)},
    };
    EXPECT_EQ(WindowPlacement::screenUnder(QPoint(1500, 10), screens)->name, "DP-2");
    EXPECT_EQ(WindowPlacement::screenUnder(QPoint(1500, 850), screens)->name, "DP-1") << "on no screen: the first";
    EXPECT_EQ(WindowPlacement::screenUnder(QPoint(), {}), std::nullopt);

    // Across, (1401 - 800) / 2 = 300.5 becomes 301. Down, 25 + (875 - 520) / 2 = 202.5 becomes
    // 203, so the offset of the available area counts.
    EXPECT_EQ(WindowPlacement::centred(screens[0].availableGeometry, QSize(800, 520)), QRect(301, 203, 800, 520))
        << "a centre at x = 700.5 gives 301, y = 462.5 gives 203";
    // Across, -1401 + 300.5 = -1100.5 becomes -1101; cutting off the fraction would give -1100.
    // Down, (801 - 520) / 2 = 140.5 becomes 141.
    EXPECT_EQ(WindowPlacement::centred(QRect(-1401, 0, 1401, 801), QSize(800, 520)), QRect(-1101, 141, 800, 520))
        << "halves away from zero also left of the origin";
}

} // namespace
