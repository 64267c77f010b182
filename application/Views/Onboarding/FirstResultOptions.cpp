/*
 * Shows what goes with the chosen default action: a language menu for translating, a short note
 * for anything else. The preferences store is the one source of truth. A pick in the menu writes
 * to it, changes in it schedule a render, and render alone decides which of the two parts is
 * visible and which language is selected. Both parts are built once and then only shown or hidden.
 */
#include "Views/Onboarding/FirstResultOptions.h"

#include "Domain/OutputLanguagePreference.h"
#include "Services/AppPreferencesStore.h"
#include "Views/Onboarding/OnboardingIconLabel.h"
#include "Views/Onboarding/OnboardingPalette.h"
#include "Views/Onboarding/OnboardingTypography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The menu is a child of translationRow_, so hiding the row hides label and menu together; the row
// has to be initialised before the menu.
FirstResultOptions::FirstResultOptions(AppPreferencesStore& preferences, QWidget* parent)
    : QWidget(parent)
    , preferences_(preferences)
    , note_(new OnboardingIconLabel(
          "checkmark.circle.fill",
          QStringLiteral("No extra setup needed. Adjust length and add custom instructions anytime in Settings."),
          OnboardingPalette::secondary, this))
    , translationRow_(new QWidget(this))
    , languageMenu_(new QComboBox(translationRow_))
    , renderer_(this, [this] { render(); })
{
    // The height stays the same whichever part shows, so switching the action does not shift what
    // lies around this widget.
    setFixedHeight(fixedHeight);
    auto* label = new QLabel(QStringLiteral("Translate to"), translationRow_);
    label->setTextFormat(Qt::PlainText);
    label->setFont(OnboardingTypography::control.font());
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, OnboardingPalette::secondary);
    label->setPalette(labelPalette);

    // The setup's dark field, its list drawn from the combo's own palette: the desktop style's
    // menu-like list would take the application's light palette.
    languageMenu_->setStyleSheet(
        QStringLiteral("QComboBox { combobox-popup: 0; background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 6px; padding: 3px 8px; }"
                       "QComboBox:focus { border-color: %4; }"
                       "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3; outline: 0;"
                       " selection-background-color: %4; selection-color: %5; }")
            .arg(OnboardingPalette::raised.name(), OnboardingPalette::primary.name(), OnboardingPalette::border.name(),
                 OnboardingPalette::accent.name(), OnboardingPalette::canvas.name()));
    languageMenu_->setFixedWidth(menuWidth);
    languageMenu_->setAccessibleName(QStringLiteral("Translate to"));
    // Items are added in the order of outputLanguagePickerCases, and both the pick handler and
    // render turn an index into a language by that order. Sorting or inserting items here alone
    // would select the wrong language.
    for (const OutputLanguagePreference language : outputLanguagePickerCases()) {
        languageMenu_->addItem(QString::fromUtf8(displayName(language).data(), static_cast<int>(displayName(language).size())),
                               QString::fromUtf8(rawValue(language).data(), static_cast<int>(rawValue(language).size())));
    }
    // Only the person's pick writes; showing the stored language never does.
    connect(languageMenu_, &QComboBox::activated, this, [this](int index) {
        const auto& cases = outputLanguagePickerCases();
        // Rejects -1 and anything past the end before the index becomes unsigned; index 2 writes
        // the third case.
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
    // Fills in the stored state at once, as the observers above only ask for later renders.
    renderer_.renderNow();
}

// Can run any number of times: it reads the store afresh and writes nothing back, because
// setCurrentIndex does not emit activated.
void FirstResultOptions::render()
{
    const bool translate = preferences_.defaultAction() == OrvaneAction::translate;
    note_->setVisible(!translate);
    translationRow_->setVisible(translate);
    const auto& cases = outputLanguagePickerCases();
    const auto found = std::find(cases.begin(), cases.end(), preferences_.translationTargetLanguage());
    // A stored language that is not among the picker's cases gives -1, which leaves the menu with
    // no selection.
    languageMenu_->setCurrentIndex(found == cases.end() ? -1 : static_cast<int>(found - cases.begin()));
}
