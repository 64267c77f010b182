#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "Plugins/Core/OrvanePluginState.h"
#include "Plugins/UI/PluginFeedback.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <QPointer>

#include <functional>
#include <optional>

class PluginFeedbackLabel;
class PluginSettingsOverview;
class QMessageBox;
class QPushButton;
class SettingsSection;
class SettingsSwitch;

// The page every plug-in's settings editor fills: the plug-in's overview at the top, then the
// editor's own sections, then the last outcome (an untitled section, hidden while there is
// none) and "Automation" with the automatic-save switch. The editor's "Disconnect" is drawn in
// the destructive colour and asks before it acts. The editor supplies its fields, its wording
// and what its buttons do; the frame shows the plug-in's state, outcome and switch.
class PluginSettingsFrame : public SettingsPage {
public:
    ~PluginSettingsFrame() override;

    PluginSettingsOverview* overview() const { return overview_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    // The untitled section of the last outcome, hidden while there is none.
    SettingsSection* feedbackSection() const { return feedbackSection_; }
    PluginFeedbackLabel* feedbackLabel() const { return feedbackLabel_; }
    SettingsSwitch* automationSwitch() const { return automation_; }
    // The disconnect question while it is open.
    QMessageBox* disconnectConfirmation() const;

protected:
    // What the editor's page says in the frame's parts.
    struct Wording {
        // Under "Save results automatically".
        const char* automationDetail;
        const char* disconnectTitle;
        const char* disconnectMessage;
    };
    // The automatic-save switch's binding.
    struct Automation {
        std::function<bool()> isOn;
        std::function<void(bool)> setOn;
    };

    PluginSettingsFrame(const OrvanePluginDescriptor& descriptor, const OrvanePluginState& state,
                        bool automaticallySavesResults, Wording wording, QWidget* parent);

    // Adds the outcome and automation sections under the editor's own, once those are in.
    void addClosingSections(Automation automation);
    // "Disconnect" in the destructive colour; once the person confirms, `disconnect` runs
    // (never after the editor has gone).
    QPushButton* makeDisconnectButton(std::function<void()> disconnect);
    // Shows the plug-in's state, the last outcome and the switch as they are now.
    void showFrame(const OrvanePluginState& state, bool automaticallySavesResults,
                   const std::optional<PluginFeedback>& feedback, bool isAutomationEnabled);

private:
    void confirmDisconnect();

    Wording wording_;
    PluginSettingsOverview* overview_;
    QPushButton* disconnect_ = nullptr;
    std::function<void()> disconnectAction_;
    SettingsSection* feedbackSection_ = nullptr;
    PluginFeedbackLabel* feedbackLabel_ = nullptr;
    SettingsSwitch* automation_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};
