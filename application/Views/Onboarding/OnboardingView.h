#pragma once

#include "TarrowKit/System/TarrowKeyDownMonitoring.h"
#include "Views/Onboarding/OnboardingFlowModel.h"
#include "Views/OrvaneViewContext.h"

#include <QWidget>

#include <functional>
#include <memory>

class AIConfigurationStore;
class AppPreferencesStore;
class AppState;
class ConnectionStoresObserver;
class LaunchAtLoginController;
class OnboardingBackdrop;
class OnboardingCloseButton;
class OnboardingPrimaryButton;
class OnboardingProgress;
class OnboardingSecondaryButton;
class OnboardingStepView;
class OrvaneAppModel;
class TarrowSnapshotTransition;

// The setup window's content: the drifting backdrop, a top bar with the close button and (after
// the welcome) the progress through the four later steps, the current step, and (after the
// welcome) a footer with Back, "Finish without trying" while the trial has not succeeded, and
// the forward button, which Return presses from anywhere in the window while it is enabled.
// Steps slide in from the side they come from, or swap at once under reduced motion; the
// keyboard focus then moves into the new step. What moves when is the flow model's.
class OnboardingView final : public QWidget {
public:
    struct Services {
        AppState& appState;
        AppPreferencesStore& preferences;
        AIConfigurationStore& aiConfiguration;
        LaunchAtLoginController& launchAtLogin;
        OrvaneAppModel& model;
        const OrvaneViewContext& context;
        TarrowKeyDownMonitoring& keyMonitoring = TarrowKeyDownMonitoring::installed();
    };

    static constexpr QSize fixedSize{800, 520};
    static constexpr int margin = 28;
    static constexpr int topBarHeight = 32;
    static constexpr int footerHeight = 44;
    static constexpr int footerSpacing = 14;

    OnboardingView(Services services, OnboardingStep initialStep, std::function<void()> onComplete,
                   std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingFlowModel& flow() { return *flow_; }
    OnboardingStepView* stepView() const { return step_; }
    OnboardingBackdrop* backdrop() const { return backdrop_; }
    OnboardingCloseButton* closeButton() const { return close_; }
    OnboardingProgress* progress() const { return progress_; }
    QWidget* footer() const { return footer_; }
    OnboardingSecondaryButton* backButton() const { return back_; }
    OnboardingSecondaryButton* finishWithoutTryingButton() const { return finishWithoutTrying_; }
    OnboardingPrimaryButton* primaryButton() const { return primary_; }
    TarrowSnapshotTransition* transition() const { return transition_; }

    // Presses the enabled forward button (the welcome step's "Begin setup" there), as Return does.
    bool pressDefaultButton();
    // Puts the keyboard focus into the step shown (its first control, the welcome step's
    // "Begin setup"; the try-it sentence takes it itself).
    void focusStep();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<OnboardingStepView> makeStep(OnboardingStep step);
    void showStep(bool animated);
    void renderChrome();
    void placeChildren();

    Services services_;
    std::unique_ptr<OnboardingFlowModel> flow_;
    OnboardingBackdrop* backdrop_;
    OnboardingCloseButton* close_;
    OnboardingProgress* progress_;
    QWidget* stepArea_;
    TarrowSnapshotTransition* transition_;
    OnboardingStepView* step_ = nullptr;
    OnboardingStep shownStep_;
    QWidget* footer_;
    OnboardingSecondaryButton* back_;
    OnboardingSecondaryButton* finishWithoutTrying_;
    OnboardingPrimaryButton* primary_;
    ConnectionStoresObserver* storesObserver_;
};
