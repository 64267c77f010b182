#pragma once

#include "Views/OrvaneViewContext.h"

#include "Views/Onboarding/Steps/OnboardingStepView.h"

class AIConfigurationStore;
class AIOnboardingConnectionPanel;
class AppPreferencesStore;
class OnboardingStepHeader;

// The setup window's AI step: what the step is for on the left (300 wide), the connection
// panel on the right, 48 apart, centred in the space the window gives it. It has no Continue
// of its own: the window's footer decides when the step is done.
class AIOnboardingStep final : public OnboardingStepView {
public:
    static constexpr int headerWidth = 300;
    static constexpr int columnSpacing = 48;

    AIOnboardingStep(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                     const OrvaneViewContext& context, QWidget* parent = nullptr);

    OnboardingStepHeader* header() const { return header_; }
    AIOnboardingConnectionPanel* panel() const { return panel_; }

private:
    OnboardingStepHeader* header_;
    AIOnboardingConnectionPanel* panel_;
};
