#pragma once

#include "Views/Onboarding/Steps/OnboardingStepView.h"

#include <functional>

class DoubleCopyKeycaps;
class OnboardingPlainButton;
class OnboardingPrimaryButton;
class OrvaneHeroMark;
class QLabel;
struct OrvaneViewContext;

// The first page of setup, centred: the product mark, a two-line promise, how the double copy
// works with the key caps playing it, "Begin setup" (the page's default button: `onBegin`)
// and the quiet "Set up later" (`onSkip`).
class WelcomeOnboardingStep final : public OnboardingStepView {
public:
    // Beyond the font's own line height, between the explanation's two lines.
    static constexpr int explanationLineSpacing = 3;

    WelcomeOnboardingStep(const OrvaneViewContext& context, std::function<void()> onBegin, std::function<void()> onSkip,
                          QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* explanation() const { return explanation_; }
    DoubleCopyKeycaps* keycaps() const { return keycaps_; }
    OnboardingPrimaryButton* beginButton() const { return begin_; }
    OnboardingPlainButton* skipButton() const { return skip_; }

    QWidget* firstFocus() const override;
    QAbstractButton* defaultButton() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvaneHeroMark* heroMark_;
    QLabel* title_;
    QLabel* explanation_;
    DoubleCopyKeycaps* keycaps_;
    OnboardingPrimaryButton* begin_;
    OnboardingPlainButton* skip_;
};
