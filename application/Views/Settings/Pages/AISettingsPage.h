#pragma once

#include "Domain/AIConnectionOption.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <array>

class AIConfigurationStore;
class AppPreferencesStore;
class ConnectionStoresObserver;
class QComboBox;
class QLabel;
class SettingsFeedbackSection;
class SettingsProviderRow;
class SettingsRowLabel;
struct OrvaneViewContext;

// The settings window's AI category: which connection new requests use (a menu offering the
// connections already set up) with its model, the five connections each linking to its own
// page, and the last key or sign-in message. It keeps no state of its own: every change of
// the stores is shown on the next turn.
class AISettingsPage : public SettingsPage {
public:
    AISettingsPage(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                   const OrvaneViewContext* context = nullptr, QWidget* parent = nullptr);

    // The menu entry's text: the name, with " — Needs setup" when it is not connected.
    static QString menuEntryText(AIConnectionOption option, bool connected);

    QComboBox* providerMenu() const { return providerMenu_; }
    SettingsRowLabel* providerLabel() const { return providerLabel_; }
    QLabel* model() const { return model_; }
    SettingsProviderRow* row(AIConnectionOption option) const;
    // The feedback section, or none while the store holds no message.
    SettingsFeedbackSection* feedbackSection() const { return feedback_; }

    // Reads the stores again; the store observer calls it on the turn after a change.
    void refresh();

private:
    void choose(int index);

    AppPreferencesStore& preferences_;
    AIConfigurationStore& configuration_;
    QComboBox* providerMenu_;
    SettingsRowLabel* providerLabel_;
    QLabel* model_;
    std::array<SettingsProviderRow*, 5> rows_{};
    SettingsFeedbackSection* feedback_ = nullptr;
    ConnectionStoresObserver* observer_;
};
