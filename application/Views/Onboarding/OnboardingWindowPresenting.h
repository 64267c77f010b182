#pragma once

#include "Views/Onboarding/OnboardingStep.h"

// What the runtime asks of the setup window: open it at a step with fresh content, and bring
// it forward again, keeping its content, after a ChatGPT sign-in started there. Main thread only.
class OnboardingWindowPresenting {
public:
    virtual ~OnboardingWindowPresenting() = default;

    virtual void show(OnboardingStep initialStep) = 0;
    virtual void raiseAfterSignIn() = 0;
};
