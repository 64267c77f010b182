#pragma once

#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"

#include <QWidget>

#include <vector>

class AppPreferencesStore;
class OnboardingIconLabel;
class QComboBox;

// What the default-action step shows under the choice, always 58 points high: for a summary, a
// note that nothing more is needed; for a translation, "Translate to" and a menu of the output
// languages (English first) that writes the target language when the person picks one.
class FirstResultOptions final : public QWidget {
public:
    static constexpr int fixedHeight = 58;
    static constexpr int menuWidth = 170;

    explicit FirstResultOptions(AppPreferencesStore& preferences, QWidget* parent = nullptr);

    OnboardingIconLabel* note() const { return note_; }
    QComboBox* languageMenu() const { return languageMenu_; }

private:
    void render();

    AppPreferencesStore& preferences_;
    OnboardingIconLabel* note_;
    QWidget* translationRow_;
    QComboBox* languageMenu_;
    RenderOncePerTurn renderer_;
    std::vector<Subscription> subscriptions_;
};
