#pragma once

#include "App/OnboardingWindowPresenting.h"
#include "Domain/AIAuthMethod.h"
#include "Domain/AIProvider.h"
#include "Views/Onboarding/OnboardingStep.h"
#include "Views/OrvaneViewContext.h"

#include <memory>
#include <optional>

class AIConfigurationStore;
class AppPreferencesStore;
class DesktopCompositing;
class ForegroundSurfaceActivationController;
class OnboardingWindow;
class QWidget;

// Owns the setup window for the life of the process (a new one replaces it when a compositing
// manager has come or gone since it was made: read `window()` anew after `show`). `show` opens it at a step with fresh
// content, centred on the screen under the pointer, and brings it forward. Closing it only
// hides it; the close abandons a ChatGPT sign-in started here and, when the person chose
// ChatGPT sign-in here without finishing it, puts back the provider and authentication
// method that were chosen when the window was shown. Showing and closing tell the activation
// controller about the setup surface. The AI step is the real one, with its Continue; it
// closes the window once the connection is ready, as the later steps are not there yet. The
// other steps show the window's bare background.
//
// Main thread only; the stores, the compositing port and the activation controller must
// outlive it.
class OnboardingWindowController final : public OnboardingWindowPresenting {
public:
    struct Selection {
        AIProvider provider;
        AIAuthMethod authMethod;
        bool operator==(const Selection&) const = default;
    };

    OnboardingWindowController(AppPreferencesStore& preferences, AIConfigurationStore& aiConfiguration,
                               const DesktopCompositing& compositing, ForegroundSurfaceActivationController& foregroundSurfaces,
                               const OrvaneViewContext& context);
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
    // The step the current content opened at; nullopt before the first show.
    std::optional<OnboardingStep> currentStep() const;
    const std::optional<Selection>& selectionBeforePresentation() const { return selectionBeforePresentation_; }

private:
    std::unique_ptr<OnboardingWindow> makeWindow();
    void matchCompositing();
    void installContent(OnboardingStep step);
    void placeOnActiveScreen();
    void bringForward();
    void windowWillClose();
    void restoreIncompleteOAuthSelection();

    AppPreferencesStore& preferences_;
    AIConfigurationStore& aiConfiguration_;
    const DesktopCompositing& compositing_;
    ForegroundSurfaceActivationController& foregroundSurfaces_;
    OrvaneViewContext context_;
    std::optional<OnboardingStep> currentStep_;
    std::unique_ptr<OnboardingWindow> window_;
    std::optional<Selection> selectionBeforePresentation_;
};
