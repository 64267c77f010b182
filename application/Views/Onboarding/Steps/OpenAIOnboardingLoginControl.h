#pragma once

#include "Views/OrvaneViewContext.h"

#include <QWidget>

#include <cstddef>
#include <optional>
#include <utility>
#include <string>

class AIConfigurationStore;
class AppPreferencesStore;
class ConnectionStoresObserver;
class OnboardingIconLabel;
class OpenAIOnboardingLoginButton;
class QPushButton;
class TarrowSnapshotTransition;
struct ChatGPTConnectionState;

// What the setup window's AI step shows for the ChatGPT account: the sign-in button over one
// line that follows the sign-in (where it will happen, "Cancel" while it waits, the account
// once connected, or why it failed). The button makes the account the chosen connection and
// starts a browser sign-in from the setup window unless one runs or the account is connected;
// the store runs the sign-in. A change of state cross-fades the status line. It keeps no
// state: every change of the stores is shown on the next turn.
class OpenAIOnboardingLoginControl final : public QWidget {
public:
    OpenAIOnboardingLoginControl(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                                 const OrvaneViewContext& context, QWidget* parent = nullptr);

    // "Connected as " and the e-mail (or "ChatGPT account" without one), then " · " and the
    // plan type with each word capitalised, when there is a plan type.
    static QString connectedDescription(const std::optional<std::string>& email,
                                        const std::optional<std::string>& planType);

    OpenAIOnboardingLoginButton* button() const { return button_; }
    OnboardingIconLabel* statusLine() const { return status_; }
    // Shown only while a sign-in waits.
    QPushButton* cancelButton() const { return cancel_; }

    // Reads the stores again; the store observer calls it on the turn after a change.
    void refresh();

private:
    void applyState(const ChatGPTConnectionState& connection);
    void selectAndConnect();
    void cancel();
    bool isSelected() const;

    AppPreferencesStore& preferences_;
    AIConfigurationStore& configuration_;
    OpenAIOnboardingLoginButton* button_;
    QWidget* statusRow_;
    OnboardingIconLabel* status_;
    QPushButton* cancel_;
    TarrowSnapshotTransition* statusTransition_;
    std::optional<std::pair<std::size_t, bool>> shown_;
    ConnectionStoresObserver* observer_;
};
