#include "Views/Onboarding/OnboardingWindowController.h"

#include "App/ForegroundSurfaceActivationController.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Services/DesktopCompositing.h"
#include "Views/Components/WindowPlacement.h"
#include "Views/Onboarding/OnboardingAIStepPage.h"
#include "Views/Onboarding/OnboardingPlaceholderView.h"
#include "Views/Onboarding/OnboardingWindow.h"

#include <QCursor>

#include <utility>
#include <variant>

OnboardingWindowController::OnboardingWindowController(AppPreferencesStore& preferences,
                                                       AIConfigurationStore& aiConfiguration,
                                                       const DesktopCompositing& compositing,
                                                       ForegroundSurfaceActivationController& foregroundSurfaces,
                                                       const OrvaneViewContext& context)
    : preferences_(preferences), aiConfiguration_(aiConfiguration), compositing_(compositing),
      foregroundSurfaces_(foregroundSurfaces), context_(context),
      window_(makeWindow())
{
}

OnboardingWindowController::~OnboardingWindowController() = default;

void OnboardingWindowController::show(OnboardingStep initialStep)
{
    foregroundSurfaces_.present(ForegroundSurfaceActivationController::Surface::onboarding);
    selectionBeforePresentation_ = Selection{preferences_.provider(), preferences_.openAIAuthMethod()};
    matchCompositing();
    installContent(initialStep);
    placeOnActiveScreen();
    bringForward();
}

void OnboardingWindowController::raiseAfterSignIn()
{
    matchCompositing();
    bringForward();
}

void OnboardingWindowController::close()
{
    window_->close();
}

QWidget& OnboardingWindowController::window() const
{
    return *window_;
}

bool OnboardingWindowController::isWindowVisible() const
{
    return window_->isVisible() && !window_->isMinimized();
}

std::optional<OnboardingStep> OnboardingWindowController::currentStep() const
{
    return currentStep_;
}

std::unique_ptr<OnboardingWindow> OnboardingWindowController::makeWindow()
{
    return std::make_unique<OnboardingWindow>(compositing_.isCompositing(),
                                              [this] { windowWillClose(); });
}

void OnboardingWindowController::matchCompositing()
{
    if (window_->isTranslucent() == compositing_.isCompositing()) {
        return;
    }
    // The visual of a native window cannot change: the window is made anew. Hiding the old
    // one is no close of the setup window.
    auto replacement = makeWindow();
    replacement->setContent(window_->takeContent());
    replacement->setGeometry(window_->geometry());
    window_->hide();
    window_ = std::move(replacement);
}

void OnboardingWindowController::installContent(OnboardingStep step)
{
    // The content lives inside the controller's window, so the controller outlives it.
    currentStep_ = step;
    if (step == OnboardingStep::ai) {
        window_->setContent(std::make_unique<OnboardingAIStepPage>(preferences_, aiConfiguration_, context_,
                                                                   [this] { close(); }, [this] { close(); }));
        return;
    }
    window_->setContent(std::make_unique<OnboardingPlaceholderView>(step, [this] { close(); }));
}

void OnboardingWindowController::placeOnActiveScreen()
{
    const auto screen = WindowPlacement::screenUnder(QCursor::pos(), WindowPlacement::currentScreens());
    if (!screen) {
        return;
    }
    window_->setGeometry(WindowPlacement::centred(screen->availableGeometry, OnboardingWindow::fixedWindowSize));
}

void OnboardingWindowController::bringForward()
{
    if (window_->isMinimized()) {
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (window_->content()) {
        window_->content()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void OnboardingWindowController::windowWillClose()
{
    foregroundSurfaces_.dismiss(ForegroundSurfaceActivationController::Surface::onboarding);
    aiConfiguration_.cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
    restoreIncompleteOAuthSelection();
}

void OnboardingWindowController::restoreIncompleteOAuthSelection()
{
    if (!selectionBeforePresentation_) {
        return;
    }
    const Selection remembered = *std::exchange(selectionBeforePresentation_, std::nullopt);
    const bool connected = std::holds_alternative<ChatGPTConnectionState::Connected>(
        aiConfiguration_.openAIChatGPTConnection.value().value);
    if (preferences_.provider() != AIProvider::openAI || preferences_.openAIAuthMethod() != AIAuthMethod::chatGPTOAuth
        || connected) {
        return;
    }
    preferences_.provider.set(remembered.provider);
    preferences_.openAIAuthMethod.set(remembered.authMethod);
}
