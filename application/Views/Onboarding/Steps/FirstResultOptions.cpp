#include "Views/Onboarding/Steps/FirstResultOptions.h"

#include "Domain/OutputLanguagePreference.h"
#include "Services/AppPreferencesStore.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FirstResultOptions::FirstResultOptions(AppPreferencesStore& preferences, QWidget* parent)
    : QWidget(parent), preferences_(preferences),
      note_(new OnboardingIconLabel(
          "checkmark.circle.fill",
          QStringLiteral("No extra setup needed. Adjust length and add custom instructions anytime in Settings."),
          OnboardingPalette::secondary, this)),
      translationRow_(new QWidget(this)), languageMenu_(new TarrowComboBox(translationRow_)),
      renderer_(this, [this] { render(); })
{
    setFixedHeight(fixedHeight);
    auto* label = new QLabel(QStringLiteral("Translate to"), translationRow_);
    label->setTextFormat(Qt::PlainText);
    label->setFont(OnboardingTypography::control.font());
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, OnboardingPalette::secondary);
    label->setPalette(labelPalette);

    // The setup's dark field and list, whatever the desktop's scheme.
    QPalette menuPalette = languageMenu_->palette();
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
        menuPalette.setColor(role, OnboardingPalette::raised);
    }
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        menuPalette.setColor(role, OnboardingPalette::primary);
    }
    menuPalette.setColor(QPalette::Highlight, OnboardingPalette::accent);
    menuPalette.setColor(QPalette::HighlightedText, OnboardingPalette::canvas);
    languageMenu_->setPalette(menuPalette);
    languageMenu_->setFixedWidth(menuWidth);
    languageMenu_->setAccessibleName(QStringLiteral("Translate to"));
    for (const OutputLanguagePreference language : outputLanguagePickerCases()) {
        languageMenu_->addItem(
            QString::fromUtf8(displayName(language).data(), static_cast<int>(displayName(language).size())),
            QString::fromUtf8(rawValue(language).data(), static_cast<int>(rawValue(language).size())));
    }
    // Only the person's pick writes; showing the stored language never does.
    connect(languageMenu_, &QComboBox::activated, this, [this](int index) {
        const auto& cases = outputLanguagePickerCases();
        if (index >= 0 && index < static_cast<int>(cases.size())) {
            preferences_.translationTargetLanguage.set(cases[static_cast<std::size_t>(index)]);
        }
    });

    auto* row = new QHBoxLayout(translationRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(languageMenu_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(note_);
    column->addWidget(translationRow_);
    column->addStretch(1);

    const auto schedule = [this](const auto&) { renderer_.schedule(); };
    subscriptions_.push_back(preferences_.defaultAction.observe(schedule));
    subscriptions_.push_back(preferences_.translationTargetLanguage.observe(schedule));
    renderer_.renderNow();
}

void FirstResultOptions::render()
{
    const bool translate = preferences_.defaultAction() == OrvaneAction::translate;
    note_->setVisible(!translate);
    translationRow_->setVisible(translate);
    const auto& cases = outputLanguagePickerCases();
    const auto found = std::find(cases.begin(), cases.end(), preferences_.translationTargetLanguage());
    languageMenu_->setCurrentIndex(found == cases.end() ? -1 : static_cast<int>(found - cases.begin()));
}
