#pragma once

#include "Plugins/Notion/UI/NotionSettingsEditorModel.h"
#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <QPointer>

class NotionPlugin;
class PluginFeedbackLabel;
class PluginSettingsOverview;
class QLineEdit;
class QMessageBox;
class QPushButton;
class SecretKeyField;
class SettingsSection;
class SettingsSwitch;

// The Notion plug-in's settings page: the parent page and the integration key with "Save
// Configuration" and "Disconnect", the last outcome, and the automatic-save switch. It reads
// the plug-in on the turn after each change; coming on screen, and whenever the stored page
// changes, the page field shows the stored page and the key field empties.
class NotionSettingsEditor : public SettingsPage {
public:
    explicit NotionSettingsEditor(NotionPlugin& plugin, QWidget* parent = nullptr);
    ~NotionSettingsEditor() override;

    NotionSettingsEditorModel& model() { return model_; }

    // Shows the model and the plug-in as they are now.
    void refresh();

    PluginSettingsOverview* overview() const { return overview_; }
    QLineEdit* parentPageField() const { return parentPageField_; }
    SecretKeyField* keyField() const { return keyField_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    QPushButton* saveButton() const { return save_; }
    // The untitled section of the last outcome, hidden while there is none.
    SettingsSection* feedbackSection() const { return feedbackSection_; }
    PluginFeedbackLabel* feedbackLabel() const { return feedbackLabel_; }
    SettingsSwitch* automationSwitch() const { return automation_; }
    // The disconnect question while it is open.
    QMessageBox* disconnectConfirmation() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirmDisconnect();
    void assignTextRoles();

    NotionSettingsEditorModel model_;
    PluginSettingsOverview* overview_;
    QLineEdit* parentPageField_;
    SecretKeyField* keyField_;
    QPushButton* disconnect_;
    QPushButton* save_;
    SettingsSection* feedbackSection_;
    PluginFeedbackLabel* feedbackLabel_;
    SettingsSwitch* automation_;
    QList<QWidget*> captions_;
    QPointer<QMessageBox> confirmation_;
    RenderOncePerTurn render_;
    Subscription changes_;
};
