#pragma once

#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <vector>

class AppPreferencesStore;
class QComboBox;
class SettingsSwitch;
class SettingsTextArea;

// The settings window's Actions category: whether a double copy translates or summarises, the
// summary's length, language and extra instructions, and the translation's language. Every
// control writes the store at once, and only on the person's action; a change made elsewhere
// shows on the next turn.
class ActionsSettingsPage : public SettingsPage {
public:
    static constexpr int instructionsLimit = 1000;

    explicit ActionsSettingsPage(AppPreferencesStore& preferences, QWidget* parent = nullptr);

    SettingsSwitch* translatesByDefault() const { return translatesByDefault_; }
    QComboBox* summaryLengthMenu() const { return summaryLength_; }
    QComboBox* summaryLanguageMenu() const { return summaryLanguage_; }
    SettingsTextArea* instructions() const { return instructions_; }
    QComboBox* translationLanguageMenu() const { return translationLanguage_; }

private:
    void render();

    AppPreferencesStore& preferences_;
    SettingsSwitch* translatesByDefault_;
    QComboBox* summaryLength_;
    QComboBox* summaryLanguage_;
    SettingsTextArea* instructions_;
    QComboBox* translationLanguage_;
    RenderOncePerTurn renderer_;
    std::vector<Subscription> subscriptions_;
};
