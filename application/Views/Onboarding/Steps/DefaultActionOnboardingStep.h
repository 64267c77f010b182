#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"

#include "Views/Onboarding/Steps/OnboardingStepView.h"

#include <vector>

class ActionTabsPreview;
class AppPreferencesStore;
class FirstResultOptions;
class OnboardingActionChoiceCard;
class TarrowFrameClock;

// The setup's default-action step: on the left what the choice means, over a picture of the
// result tabs; on the right a card for summary and one for translation, which write the
// default action when clicked, and the options of the choice under them. It stores nothing
// itself and writes nothing when shown or left.
class DefaultActionOnboardingStep final : public OnboardingStepView {
public:
    DefaultActionOnboardingStep(AppPreferencesStore& preferences, TarrowFrameClock& frameClock,
                                QWidget* parent = nullptr);

    OnboardingActionChoiceCard* card(OrvaneAction action) const;
    ActionTabsPreview* preview() const { return preview_; }
    FirstResultOptions* options() const { return options_; }

private:
    void render();

    AppPreferencesStore& preferences_;
    std::vector<OnboardingActionChoiceCard*> cards_;
    ActionTabsPreview* preview_;
    FirstResultOptions* options_;
    RenderOncePerTurn renderer_;
    Subscription subscription_;
};
