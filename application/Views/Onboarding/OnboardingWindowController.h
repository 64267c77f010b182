#pragma once

#include "Views/Onboarding/OnboardingWindowPresenting.h"
#include "Views/Onboarding/AISelectionSnapshot.h"
#include "Views/Onboarding/OnboardingStep.h"
#include "Views/OrvaneViewContext.h"

#include <functional>
#include <memory>
#include <optional>

class AIConfigurationStore;
class AppPreferencesStore;
class AppState;
class DesktopCompositing;
class ForegroundSurfaceActivationController;
class LaunchAtLoginController;
class OnboardingView;
class OnboardingWindow;
class OrvaneAppModel;
class QWidget;

// Owns the setup window for the life of the process (a new one replaces it when a compositing
// manager has come or gone since it was made: read `window()` anew after `show`). `show` opens it at a step with fresh
// content, centred on the screen under the pointer, and brings it forward. Closing it only
// hides it; the close abandons a ChatGPT sign-in started here and, when the person chose
// ChatGPT sign-in here without finishing it, puts back the provider and authentication
// method that were chosen when the window was shown. Showing and closing tell the activation
// controller about the setup surface. Every `show` installs a new setup flow (OnboardingView)
// at the step asked for; finishing it runs `onComplete`, then closes the window.
//
// Main thread only; the state, the stores, the model, the compositing port and the activation
// controller must outlive it.
class OnboardingWindowController final : public OnboardingWindowPresenting {
public:
    struct Services {
        AppState& appState;
        AppPreferencesStore& preferences;
        AIConfigurationStore& aiConfiguration;
        LaunchAtLoginController& launchAtLogin;
        OrvaneAppModel& model;
        ForegroundSurfaceActivationController& foregroundSurfaces;
        const DesktopCompositing& compositing;
        const OrvaneViewContext& context;
    };

    OnboardingWindowController(Services services, std::function<void()> onComplete);
    ~OnboardingWindowController() override;
    OnboardingWindowController(const OnboardingWindowController&) = delete;
    OnboardingWindowController& operator=(const OnboardingWindowController&) = delete;

    void show(OnboardingStep initialStep) override;
    // After a ChatGPT sign-in from the setup window: shows it again and brings it forward,
    // keeping its content.
    void raiseAfterSignIn() override;
    // Closes the window as the person would, running the close handling.
    void close();

    QWidget& window() const;
    // Shown and not minimised.
    bool isWindowVisible() const;
    // The step the setup flow shows; nullopt before the first show.
    std::optional<OnboardingStep> currentStep() const;
    // The setup flow now installed; null before the first show.
    OnboardingView* view() const;
    const std::optional<AISelectionSnapshot>& selectionBeforePresentation() const
    {
        return selectionBeforePresentation_;
    }

private:
    std::unique_ptr<OnboardingWindow> makeWindow();
    void matchCompositing();
    void installContent(OnboardingStep step);
    void placeOnActiveScreen();
    void bringForward();
    void windowWillClose();
    void restoreIncompleteOAuthSelection();

    Services services_;
    AppPreferencesStore& preferences_;
    AIConfigurationStore& aiConfiguration_;
    const DesktopCompositing& compositing_;
    ForegroundSurfaceActivationController& foregroundSurfaces_;
    std::function<void()> onComplete_;
    std::unique_ptr<OnboardingWindow> window_;
    std::optional<AISelectionSnapshot> selectionBeforePresentation_;
};
