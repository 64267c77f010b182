/*
 * Lays out the Notion setup form and keeps its widgets equal to the model. Typing goes into the
 * model and is followed at once by refresh(), which writes the model's drafts, feedback and
 * permissions back to the widgets. The buttons start the model's coroutines and refresh when those
 * report an outcome. Changes made elsewhere arrive as notices from the plug-in and lead to the
 * same refresh().
 */
#include "Plugins/Notion/UI/NotionSettingsEditor.h"

#include "Plugins/Notion/NotionPlugin.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/SecretKeyField.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Writes only when the text differs, because setText moves the cursor to the end. Without the
// check, a refresh after each typed letter would make it impossible to edit in the middle of the
// text.
void showNotionDraft(QLineEdit* field, const std::string& draft)
{
    const QString text = QString::fromStdString(draft);
    if (field->text() != text) {
        field->setText(text);
    }
}

} // namespace

NotionSettingsEditor::NotionSettingsEditor(NotionPlugin& plugin, QWidget* parent)
    : PluginSettingsFrame(plugin.descriptor(), plugin.state(), plugin.automaticallySavesResults(),
                          {.automationDetail = "Send each newly completed result to Notion.",
                           .disconnectTitle = "Disconnect Notion?",
                           .disconnectMessage = "The API key will be removed from the keyring."},
                          parent),
      model_(plugin), render_(this, [this] { refresh(); })
{
    auto* configuration = new SettingsSection(std::string("Configuration"));
    parentPageField_ = new QLineEdit;
    parentPageField_->setPlaceholderText(QStringLiteral("Paste a Notion page URL or page ID"));
    // textEdited is emitted for the person's typing but not for setText, so refresh() can fill the
    // field without coming back here.
    connect(parentPageField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setParentPage(text.toStdString());
        refresh();
    });
    configuration->addRow(
        fieldRow("Parent page", parentPageField_, "New pages will be created below this Notion page."));
    keyField_ = new SecretKeyField;
    connect(keyField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setAPIKey(text.toStdString());
        refresh();
    });
    configuration->addRow(fieldRow("Integration API key", keyField_, "The key is stored in the keyring."));

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    // Capturing this is sound because the model is a member of the editor: once it is destroyed,
    // it no longer calls back.
    QPushButton* disconnect = makeDisconnectButton([this] { model_.disconnect([this] { refresh(); }); });
    disconnect->setParent(buttons);
    save_ = new QPushButton(QStringLiteral("Save Configuration"), buttons);
    // Inside a dialog a push button is auto-default, and Return in a text field could press it.
    save_->setAutoDefault(false);
    buttonsLayout->addWidget(disconnect);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(save_);
    connect(save_, &QPushButton::clicked, this, [this] { model_.save([this] { refresh(); }); });
    configuration->addRow(buttons);
    addSection(configuration);

    addClosingSections({[this] { return model_.automaticallySavesResults(); },
                        [this](bool enabled) { model_.setAutomaticallySavesResults(enabled); }});

    // The notice comes before the new value is in place, so reading the plug-in right here would
    // show the old one; the refresh is put off instead.
    changes_ = plugin.observeWillChange([this] { render_.schedule(); });
    // refresh() uses both fields, the save button and the disconnect button, so it can first run
    // only when all of them exist.
    refresh();
}

NotionSettingsEditor::~NotionSettingsEditor() = default;

// A titled field with its explanation under it, 6 px apart.
QWidget* NotionSettingsEditor::fieldRow(const char* title, QLineEdit* field, const char* caption)
{
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* heading = new QLabel(QString::fromUtf8(title), row);
    heading->setTextFormat(Qt::PlainText);
    auto* explanation = new QLabel(QString::fromUtf8(caption), row);
    // Plain text keeps Qt from guessing that a caption is rich text and interpreting its markup.
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    explanation->setFont(SettingsTextStyle::subheadline());
    field->setParent(row);
    // The labels are not linked to the field, so a screen reader gets the title and the
    // explanation from the field itself.
    field->setAccessibleName(QString::fromUtf8(title));
    field->setAccessibleDescription(QString::fromUtf8(caption));
    layout->addWidget(heading);
    layout->addWidget(field);
    layout->addWidget(explanation);
    TarrowWindowTheme::setTextRole(explanation, TarrowTextRole::secondary);
    return row;
}

void NotionSettingsEditor::refresh()
{
    // Has to come first: a changed stored page resets both drafts, and the lines below must show
    // the drafts after that.
    model_.noteStoredPage();
    NotionPlugin& plugin = model_.plugin();
    showNotionDraft(parentPageField_, model_.parentPage());
    keyField_->showDraft(QString::fromStdString(model_.apiKey()));
    keyField_->setPlaceholderText(QString::fromStdString(model_.keyPlaceholder()));
    disconnectButton()->setVisible(model_.showsDisconnect());
    save_->setEnabled(model_.canSave());
    showFrame(plugin.state(), plugin.automaticallySavesResults(), model_.feedback(), model_.isAutomationEnabled());
}

void NotionSettingsEditor::showEvent(QShowEvent* event)
{
    PluginSettingsFrame::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored, and leaves the drafts alone. A show by the program starts again from the stored
    // page with an empty key.
    if (!event->spontaneous()) {
        model_.synchronize();
        refresh();
    }
}
