#pragma once

#include "Support/Subscription.h"
#include "Views/Onboarding/Steps/TryItTrial.h"

#include "Views/Onboarding/Steps/OnboardingStepView.h"

#include <functional>

class DoubleCopyKeycaps;
class LaunchAtLoginController;
class LaunchAtLoginOnboardingControl;
class OnboardingIconLabel;
class OnboardingPanel;
class OrvaneAppModel;
class OrvaneSpinner;
class PreselectedSampleText;
class QFrame;
struct OrvaneViewContext;

// The last page of setup: a sentence, already selected and focused, to copy twice; the real
// double copy then runs and this page follows it through the result model's trigger phase,
// saying what happens and whether it worked. A success sets the flow's "trial completed"
// (`setCompleted`) and shows the launch-at-login control, which stays while it is set. It
// starts nothing itself.
class TryItOnboardingStep final : public OnboardingStepView {
public:
    static constexpr const char* sampleText =
        "Orvane turns selected text into a useful summary or translation without interrupting your work.";

    TryItOnboardingStep(OrvaneAppModel& model, LaunchAtLoginController& launchAtLogin, const OrvaneViewContext& context,
                        bool completed, std::function<void(bool)> setCompleted, QWidget* parent = nullptr);

    TryItTrial::State trialState() const { return trial_.state(); }
    bool isCompleted() const { return completed_; }
    PreselectedSampleText* sample() const { return sample_; }
    DoubleCopyKeycaps* keycaps() const { return keycaps_; }
    OnboardingIconLabel* statusLine() const { return status_; }
    LaunchAtLoginOnboardingControl* launchControl() const { return launchControl_; }

    // The sentence takes the focus itself, a turn after it shows.
    QWidget* firstFocus() const override { return nullptr; }

private:
    void handle(const OrvaneTriggerPhase& phase);
    void render();

    std::function<void(bool)> setCompleted_;
    bool completed_;
    TryItTrial trial_;
    OrvaneTriggerPhase lastPhase_;
    PreselectedSampleText* sample_;
    DoubleCopyKeycaps* keycaps_;
    OrvaneSpinner* spinner_;
    OnboardingIconLabel* status_;
    QFrame* divider_;
    LaunchAtLoginOnboardingControl* launchControl_;
    Subscription phaseSubscription_;
};
