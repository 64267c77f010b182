#pragma once

#include "Views/Onboarding/OnboardingStep.h"

#include <QWidget>

#include <functional>

// What the setup window shows until the setup flow is built: nothing but the window's own
// background. It opens at a step and leaves the window on Escape through `onDismiss`.
class OnboardingPlaceholderView final : public QWidget {
public:
    OnboardingPlaceholderView(OnboardingStep step, std::function<void()> onDismiss, QWidget* parent = nullptr);

    OnboardingStep step() const { return step_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    OnboardingStep step_;
    std::function<void()> onDismiss_;
};
