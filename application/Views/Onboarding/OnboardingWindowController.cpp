/*
 * Keeps one setup window and takes it through showing, raising and closing. Showing announces the
 * surface, remembers the AI selection, makes the window fit the compositing state, then installs
 * new content, places it and brings it forward. Closing, from the window's own close event or
 * through the controller, ends in one handler that undoes this: it stops the flow, dismisses the
 * surface, cancels the sign-in and offers the remembered selection back. Replacing the window for
 * compositing bypasses that handler.
 */
#include "Views/Onboarding/OnboardingWindowController.h"

#include "Views/ForegroundSurfaceActivationController.h"
#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Ports/DesktopCompositing.h"
#include "Views/Components/WindowPlacement.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"

#include <QCursor>

#include <utility>

// The window is made last because making it reads the compositing reference, which must be bound
// by then.
OnboardingWindowController::OnboardingWindowController(Services services, std::function<void()> onComplete)
    : services_(services), preferences_(services.preferences), aiConfiguration_(services.aiConfiguration),
      compositing_(services.compositing), foregroundSurfaces_(services.foregroundSurfaces),
      onComplete_(std::move(onComplete)), window_(makeWindow())
{
}

// Defined here, where the window's full type is known; the header only declares it, and the owning
// pointer needs it for deletion.
OnboardingWindowController::~OnboardingWindowController() = default;

void OnboardingWindowController::show(OnboardingStep initialStep)
{
    foregroundSurfaces_.present(ForegroundSurfaceActivationController::Surface::onboarding);
    // Remembered before the new content exists, so that choices made in this setup cannot enter
    // the snapshot.
    selectionBeforePresentation_ = AISelectionSnapshot::of(preferences_);
    matchCompositing();
    installContent(initialStep);
    placeOnActiveScreen();
    bringForward();
}

void OnboardingWindowController::raiseAfterSignIn()
{
    // The remembered selection and the window's position are left alone here, since this carries
    // on the same setup.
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
    if (OnboardingView* shown = view()) {
        return shown->flow().step();
    }
    return std::nullopt;
}

OnboardingView* OnboardingWindowController::view() const
{
    // Gives null for an empty window as well, so callers need a single check.
    return dynamic_cast<OnboardingView*>(window_->content());
}

std::unique_ptr<OnboardingWindow> OnboardingWindowController::makeWindow()
{
    return std::make_unique<OnboardingWindow>(compositing_.isCompositing(), [this] { windowWillClose(); });
}

void OnboardingWindowController::matchCompositing()
{
    // For example, a window made opaque before a compositor started reports false against true and
    // is replaced; equal values keep it.
    if (window_->isTranslucent() == compositing_.isCompositing()) {
        return;
    }
    // The visual of a native window cannot change: the window is made anew. Hiding the old
    // one is no close of the setup window.
    auto replacement = makeWindow();
    // The content moves across before the old window is destroyed, as it would otherwise be
    // deleted with it; the running flow and its step survive.
    replacement->setContent(window_->takeContent());
    replacement->setGeometry(window_->geometry());
    // Hiding sends no close event, so neither the sign-in nor the remembered selection is touched.
    window_->hide();
    window_ = std::move(replacement);
}

void OnboardingWindowController::installContent(OnboardingStep step)
{
    // The content lives inside the controller's window, so the controller outlives it.
    window_->setContent(
        std::make_unique<OnboardingView>(OnboardingView::Services{.appState = services_.appState,
                                                                  .preferences = preferences_,
                                                                  .aiConfiguration = aiConfiguration_,
                                                                  .launchAtLogin = services_.launchAtLogin,
                                                                  .model = services_.model,
                                                                  .context = services_.context},
                                         step, onComplete_, [this] { close(); }));
}

void OnboardingWindowController::placeOnActiveScreen()
{
    const auto screen = WindowPlacement::screenUnder(QCursor::pos(), WindowPlacement::currentScreens());
    // Without a screen under the pointer the window keeps the geometry it has.
    if (!screen) {
        return;
    }
    window_->setGeometry(WindowPlacement::centred(screen->availableGeometry, OnboardingWindow::fixedWindowSize));
}

void OnboardingWindowController::bringForward()
{
    if (window_->isMinimized()) {
        // Clears only the minimised flag and keeps the other state bits.
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (OnboardingView* shown = view()) {
        shown->focusStep();
    }
}

void OnboardingWindowController::windowWillClose()
{
    if (OnboardingView* shown = view()) {
        shown->flow().viewDidDisappear();
    }
    foregroundSurfaces_.dismiss(ForegroundSurfaceActivationController::Surface::onboarding);
    // Cancelled before the restore, so that the restore judges the stores with this sign-in
    // already called off.
    aiConfiguration_.cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
    restoreIncompleteOAuthSelection();
}

void OnboardingWindowController::restoreIncompleteOAuthSelection()
{
    // Emptying the member as it is read makes the restore happen once per snapshot; a second close
    // finds nothing to put back.
    if (const auto remembered = std::exchange(selectionBeforePresentation_, std::nullopt)) {
        remembered->restoreIfSignInUnfinished(preferences_, aiConfiguration_);
    }
}
