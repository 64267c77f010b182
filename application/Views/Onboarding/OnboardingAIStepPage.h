#pragma once

#include "Views/OrvaneViewContext.h"

#include <QWidget>

#include <functional>

class AIConfigurationStore;
class AIOnboardingStep;
class AppPreferencesStore;
class ConnectionStoresObserver;
class OnboardingPrimaryButton;

// The setup window's page for its AI step: the step over a footer whose Continue is the
// page's default button (Return anywhere on the page presses it; the key field passes Return
// on). Continue is enabled for a signed-in ChatGPT account, or a key connection with a stored
// key or a non-blank draft; for a key connection it saves the draft into the keyring and stays
// on the page when that fails (the form shows why), and otherwise reports `onContinue`.
// Escape reports `onDismiss`.
class OnboardingAIStepPage final : public QWidget {
public:
    OnboardingAIStepPage(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                         const OrvaneViewContext& context, std::function<void()> onContinue,
                         std::function<void()> onDismiss, QWidget* parent = nullptr);

    // Whether the chosen connection is ready to go on with.
    static bool canContinue(const AppPreferencesStore& preferences, const AIConfigurationStore& configuration);

    AIOnboardingStep* step() const { return step_; }
    OnboardingPrimaryButton* continueButton() const { return continue_; }

    // Reads the stores again; the store observer calls it on the turn after a change.
    void refresh();

    static constexpr int margin = 24;
    static constexpr int topMargin = 40;
    static constexpr int footerMargin = 28;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void continueFromStep();
    void placeChildren();

    AppPreferencesStore& preferences_;
    AIConfigurationStore& configuration_;
    std::function<void()> onContinue_;
    std::function<void()> onDismiss_;
    AIOnboardingStep* step_;
    OnboardingPrimaryButton* continue_;
    ConnectionStoresObserver* observer_;
};
