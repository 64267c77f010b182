#pragma once

#include "TarrowKit/System/TarrowKeyDownMonitoring.h"

#include "Views/Onboarding/Steps/OnboardingStepView.h"

class AppState;
class OnboardingHotkeyRecorder;
class OnboardingStepHeader;
class TarrowFrameClock;

// The setup's shortcut step: what the global shortcut is for on the left (naming the default
// shortcut, whatever is set), and the shortcut control in a panel on the right.
class HotkeyOnboardingStep final : public OnboardingStepView {
public:
    HotkeyOnboardingStep(AppState& appState, TarrowFrameClock& frameClock, QWidget* parent = nullptr,
                         TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());

    OnboardingStepHeader* header() const { return header_; }
    OnboardingHotkeyRecorder* recorder() const { return recorder_; }

private:
    OnboardingStepHeader* header_;
    OnboardingHotkeyRecorder* recorder_;
};
