#include "Plugins/Notion/UI/NotionSettingsEditor.h"

#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/UI/PluginFeedbackLabel.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A titled field with its explanation under it, 6 px apart.
QWidget* notionFieldRow(const char* title, QLineEdit* field, const char* caption, QList<QWidget*>& captions)
{
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* heading = new QLabel(QString::fromUtf8(title), row);
    heading->setTextFormat(Qt::PlainText);
    auto* explanation = new QLabel(QString::fromUtf8(caption), row);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    explanation->setFont(SettingsTextStyle::subheadline());
    field->setParent(row);
    field->setAccessibleName(QString::fromUtf8(title));
    field->setAccessibleDescription(QString::fromUtf8(caption));
    layout->addWidget(heading);
    layout->addWidget(field);
    layout->addWidget(explanation);
    captions.append(explanation);
    return row;
}

void showNotionDraft(QLineEdit* field, const std::string& draft)
{
    const QString text = QString::fromStdString(draft);
    if (field->text() != text) {
        field->setText(text);
    }
}

} // namespace

NotionSettingsEditor::NotionSettingsEditor(NotionPlugin& plugin, QWidget* parent)
    : SettingsPage(parent), model_(plugin), render_(this, [this] { refresh(); })
{
    overview_ = new PluginSettingsOverview(plugin.descriptor(), plugin.state(), plugin.automaticallySavesResults());
    addSection(overview_);

    auto* configuration = new SettingsSection(std::string("Configuration"));
    parentPageField_ = new QLineEdit;
    parentPageField_->setPlaceholderText(QStringLiteral("Paste a Notion page URL or page ID"));
    connect(parentPageField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setParentPage(text.toStdString());
        refresh();
    });
    configuration->addRow(notionFieldRow("Parent page", parentPageField_,
                                         "New pages will be created below this Notion page.", captions_));
    keyField_ = new SecretKeyField;
    connect(keyField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setAPIKey(text.toStdString());
        refresh();
    });
    configuration->addRow(
        notionFieldRow("Integration API key", keyField_, "The key is stored in the keyring.", captions_));

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    disconnect_ = new QPushButton(QStringLiteral("Disconnect"), buttons);
    save_ = new QPushButton(QStringLiteral("Save Configuration"), buttons);
    for (QPushButton* button : {disconnect_, save_}) {
        button->setAutoDefault(false);
    }
    buttonsLayout->addWidget(disconnect_);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(save_);
    connect(disconnect_, &QPushButton::clicked, this, [this] { confirmDisconnect(); });
    connect(save_, &QPushButton::clicked, this, [this] {
        model_.save([this] { refresh(); });
    });
    configuration->addRow(buttons);
    addSection(configuration);

    feedbackSection_ = new SettingsSection(std::nullopt);
    feedbackLabel_ = new PluginFeedbackLabel(PluginFeedback{});
    feedbackSection_->addRow(feedbackLabel_);
    feedbackSection_->hide();
    addSection(feedbackSection_);

    auto* automation = new SettingsSection(std::string("Automation"));
    automation_ = new SettingsSwitch([this] { return model_.automaticallySavesResults(); },
                                     [this](bool enabled) { model_.setAutomaticallySavesResults(enabled); });
    auto* automationRow =
        new SettingsLabeledRow("Save results automatically", "Send each newly completed result to Notion.", automation_);
    automation_->setAccessibleName(QStringLiteral("Save results automatically"));
    automation_->setAccessibleDescription(QStringLiteral("Send each newly completed result to Notion."));
    automation->addRow(automationRow);
    addSection(automation);

    changes_ = plugin.observeWillChange([this] { render_.schedule(); });
    assignTextRoles();
    refresh();
}

NotionSettingsEditor::~NotionSettingsEditor() = default;

void NotionSettingsEditor::refresh()
{
    model_.noteStoredPage();
    NotionPlugin& plugin = model_.plugin();
    overview_->setState(plugin.state(), plugin.automaticallySavesResults());
    showNotionDraft(parentPageField_, model_.parentPage());
    keyField_->showDraft(QString::fromStdString(model_.apiKey()));
    keyField_->setPlaceholderText(QString::fromStdString(model_.keyPlaceholder()));
    disconnect_->setVisible(model_.showsDisconnect());
    save_->setEnabled(model_.canSave());
    if (const auto& feedback = model_.feedback()) {
        feedbackLabel_->setFeedback(*feedback);
        feedbackSection_->show();
    } else {
        feedbackSection_->hide();
    }
    automation_->refresh();
    automation_->setEnabled(model_.isAutomationEnabled());
}

void NotionSettingsEditor::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    if (!event->spontaneous()) {
        model_.synchronize();
        refresh();
    }
}

QMessageBox* NotionSettingsEditor::disconnectConfirmation() const
{
    return confirmation_.data();
}

void NotionSettingsEditor::confirmDisconnect()
{
    if (confirmation_) {
        return;
    }
    const TarrowConfirmationDialog::Content content{QStringLiteral("Disconnect Notion?"),
                                                    QStringLiteral("The API key will be removed from the keyring."),
                                                    QStringLiteral("Disconnect"), true};
    confirmation_ = TarrowConfirmationDialog::open(this, content, [editor = QPointer(this)](bool confirmed) {
        if (confirmed && editor) {
            editor->model_.disconnect([editor] { editor->refresh(); });
        }
    });
}

void NotionSettingsEditor::assignTextRoles()
{
    for (QWidget* caption : captions_) {
        TarrowWindowTheme::setTextRole(caption, TarrowTextRole::secondary);
    }
    TarrowWindowTheme::setTextRole(disconnect_, TarrowTextRole::destructive);
}
