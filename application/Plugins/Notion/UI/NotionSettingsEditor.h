#pragma once

#include "Plugins/Notion/UI/NotionSettingsEditorModel.h"
#include "Plugins/UI/PluginSettingsFrame.h"
#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"

class NotionPlugin;
class QLineEdit;
class QPushButton;
class SecretKeyField;

// The Notion plug-in's settings page: the parent page and the integration key with "Save
// Configuration" and "Disconnect", the last outcome, and the automatic-save switch. It reads
// the plug-in on the turn after each change; coming on screen, and whenever the stored page
// changes, the page field shows the stored page and the key field empties.
class NotionSettingsEditor : public PluginSettingsFrame {
public:
    explicit NotionSettingsEditor(NotionPlugin& plugin, QWidget* parent = nullptr);
    ~NotionSettingsEditor() override;

    NotionSettingsEditorModel& model() { return model_; }

    // Shows the model and the plug-in as they are now.
    void refresh();

    QLineEdit* parentPageField() const { return parentPageField_; }
    SecretKeyField* keyField() const { return keyField_; }
    QPushButton* saveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* fieldRow(const char* title, QLineEdit* field, const char* caption);

    NotionSettingsEditorModel model_;
    QLineEdit* parentPageField_;
    SecretKeyField* keyField_;
    QPushButton* save_;
    RenderOncePerTurn render_;
    Subscription changes_;
};
