#include "Views/Settings/Pages/ActionsSettingsPage.h"

#include "Services/AppPreferencesStore.h"
#include "Support/QtText.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Components/SettingsTextArea.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

ActionsSettingsPage::ActionsSettingsPage(AppPreferencesStore& preferences, QWidget* parent)
    : SettingsPage(parent), preferences_(preferences),
      translatesByDefault_(new SettingsSwitch(
          [&preferences] { return preferences.defaultAction() == OrvaneAction::translate; },
          [&preferences](bool translates) {
              preferences.defaultAction.set(translates ? OrvaneAction::translate : OrvaneAction::summarize);
          })),
      summaryLength_(new TarrowComboBox), summaryLanguage_(new TarrowComboBox),
      instructions_(new SettingsTextArea(
          [&preferences] { return preferences.summaryInstructions(); },
          [&preferences](std::string text) { preferences.summaryInstructions.set(std::move(text)); },
          "For example: Focus on decisions, risks, and next steps.", "Custom summary instructions", instructionsLimit)),
      translationLanguage_(new TarrowComboBox), renderer_(this, [this] { render(); })
{
    auto* defaultAction = new SettingsSection(std::string("Default action"));
    translatesByDefault_->setAccessibleName(QStringLiteral("Translate by default"));
    defaultAction->addRow(new SettingsLabeledRow(
        "Translate by default", "When off, double-copy summarizes. Both actions remain available on every result.",
        translatesByDefault_));
    addSection(defaultAction);

    auto* summary = new SettingsSection(std::string("Summary"));
    summaryLength_->setAccessibleName(QStringLiteral("Summary length"));
    for (const auto length : EnumCases<SummaryLengthPreference>::values) {
        QString title = toQString(rawValue(length));
        title[0] = title[0].toUpper();
        summaryLength_->addItem(title, static_cast<int>(length));
    }
    summary->addRow(
        new SettingsLabeledRow("Summary length", "Controls how concise or detailed the summary is.", summaryLength_));

    summaryLanguage_->setAccessibleName(QStringLiteral("Summary language"));
    for (const SummaryLanguagePreference& language : SummaryLanguagePreference::pickerCases()) {
        summaryLanguage_->addItem(toQString(language.displayName()), QString::fromStdString(language.rawValue()));
    }
    auto* languageRow = new SettingsLabeledRow("Language", "", summaryLanguage_);
    languageRow->hideDetail();
    summary->addRow(languageRow);

    auto* instructionsBlock = new QWidget;
    auto* instructionsColumn = new QVBoxLayout(instructionsBlock);
    instructionsColumn->setContentsMargins(0, 0, 0, 0);
    instructionsColumn->setSpacing(8);
    auto* instructionsTitle = new QLabel(QStringLiteral("Custom instructions"));
    instructionsTitle->setTextFormat(Qt::PlainText);
    instructionsColumn->addWidget(instructionsTitle);
    instructionsColumn->addWidget(instructions_);
    summary->addRow(instructionsBlock);
    addSection(summary);

    auto* translation = new SettingsSection(std::string("Translation"));
    translationLanguage_->setAccessibleName(QStringLiteral("Translation language"));
    for (const OutputLanguagePreference language : outputLanguagePickerCases()) {
        translationLanguage_->addItem(toQString(displayName(language)), static_cast<int>(language));
    }
    translation->addRow(
        new SettingsLabeledRow("Translate to", "The source language is detected automatically.", translationLanguage_));
    addSection(translation);

    for (QComboBox* menu : {summaryLength_, summaryLanguage_, translationLanguage_}) {
        menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    // A menu writes only when the person picks an entry, also the one already chosen.
    connect(summaryLength_, &QComboBox::activated, this, [this](int index) {
        preferences_.summaryLength.set(static_cast<SummaryLengthPreference>(summaryLength_->itemData(index).toInt()));
    });
    connect(summaryLanguage_, &QComboBox::activated, this, [this](int index) {
        if (const auto language =
                SummaryLanguagePreference::fromRawValue(summaryLanguage_->itemData(index).toString().toStdString())) {
            preferences_.summaryLanguage.set(*language);
        }
    });
    connect(translationLanguage_, &QComboBox::activated, this, [this](int index) {
        preferences_.translationTargetLanguage.set(
            static_cast<OutputLanguagePreference>(translationLanguage_->itemData(index).toInt()));
    });

    const auto schedule = [this](const auto&) { renderer_.schedule(); };
    subscriptions_.push_back(preferences_.defaultAction.observe(schedule));
    subscriptions_.push_back(preferences_.summaryLength.observe(schedule));
    subscriptions_.push_back(preferences_.summaryLanguage.observe(schedule));
    subscriptions_.push_back(preferences_.summaryInstructions.observe(schedule));
    subscriptions_.push_back(preferences_.translationTargetLanguage.observe(schedule));
    renderer_.renderNow();
}

void ActionsSettingsPage::render()
{
    translatesByDefault_->refresh();
    {
        const QSignalBlocker lengthBlocker(summaryLength_);
        const QSignalBlocker languageBlocker(summaryLanguage_);
        const QSignalBlocker translationBlocker(translationLanguage_);
        summaryLength_->setCurrentIndex(summaryLength_->findData(static_cast<int>(preferences_.summaryLength())));
        summaryLanguage_->setCurrentIndex(
            summaryLanguage_->findData(QString::fromStdString(preferences_.summaryLanguage().rawValue())));
        translationLanguage_->setCurrentIndex(
            translationLanguage_->findData(static_cast<int>(preferences_.translationTargetLanguage())));
    }
    instructions_->refresh();
}
