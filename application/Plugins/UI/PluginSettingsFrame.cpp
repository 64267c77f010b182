/*
 * Builds the parts of a plug-in's settings page that don't depend on the editor: state at the top,
 * outcome and automatic-save switch at the bottom, and a disconnect button that asks first. The
 * constructor adds the top section, the editor then adds its own, and addClosingSections adds the
 * rest. Only after that may showFrame run, since it uses the widgets made there. A click on the
 * button goes through confirmDisconnect to the stored action.
 */
#include "Plugins/UI/PluginSettingsFrame.h"

#include "Plugins/UI/PluginFeedbackLabel.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr const char* automationTitle = "Save results automatically";

} // namespace

PluginSettingsFrame::PluginSettingsFrame(const OrvanePluginDescriptor& descriptor, const OrvanePluginState& state,
                                         bool automaticallySavesResults, Wording wording, QWidget* parent)
    : SettingsPage(parent), wording_(wording),
      overview_(new PluginSettingsOverview(descriptor, state, automaticallySavesResults))
{
    addSection(overview_);
}

PluginSettingsFrame::~PluginSettingsFrame() = default;

void PluginSettingsFrame::addClosingSections(Automation automation)
{
    feedbackSection_ = new SettingsSection(std::nullopt);
    feedbackLabel_ = new PluginFeedbackLabel(PluginFeedback{});
    feedbackSection_->addRow(feedbackLabel_);
    // The placeholder feedback is empty and would carry the success symbol, so the section stays
    // out of sight until showFrame has an outcome.
    feedbackSection_->hide();
    addSection(feedbackSection_);

    auto* section = new SettingsSection(std::string("Automation"));
    automation_ = new SettingsSwitch(std::move(automation.isOn), std::move(automation.setOn));
    automation_->setAccessibleName(QString::fromUtf8(automationTitle));
    automation_->setAccessibleDescription(QString::fromUtf8(wording_.automationDetail));
    section->addRow(new SettingsLabeledRow(automationTitle, wording_.automationDetail, automation_));
    addSection(section);
}

QPushButton* PluginSettingsFrame::makeDisconnectButton(std::function<void()> disconnect)
{
    disconnect_ = new QPushButton(QStringLiteral("Disconnect"));
    // Keeps Enter in a dialog's field from pressing this button.
    disconnect_->setAutoDefault(false);
    TarrowWindowTheme::setTextRole(disconnect_, TarrowTextRole::destructive);
    disconnectAction_ = std::move(disconnect);
    connect(disconnect_, &QPushButton::clicked, this, [this] { confirmDisconnect(); });
    return disconnect_;
}

void PluginSettingsFrame::showFrame(const OrvanePluginState& state, bool automaticallySavesResults,
                                    const std::optional<PluginFeedback>& feedback, bool isAutomationEnabled)
{
    overview_->setState(state, automaticallySavesResults);
    if (feedback) {
        feedbackLabel_->setFeedback(*feedback);
        feedbackSection_->show();
    } else {
        feedbackSection_->hide();
    }
    automation_->refresh();
    automation_->setEnabled(isAutomationEnabled);
}

QMessageBox* PluginSettingsFrame::disconnectConfirmation() const
{
    return confirmation_.data();
}

void PluginSettingsFrame::confirmDisconnect()
{
    // confirmation_ is a QPointer and turns null once the box is destroyed, so a second click
    // while the question exists opens no other.
    if (confirmation_) {
        return;
    }
    const TarrowConfirmationDialog::Content content{QString::fromUtf8(wording_.disconnectTitle),
                                                    QString::fromUtf8(wording_.disconnectMessage),
                                                    QStringLiteral("Disconnect"), true};
    // The answer may arrive after the page is gone; the QPointer is then null, and the action, a
    // member of the page, is not touched.
    confirmation_ = TarrowConfirmationDialog::open(this, content, [frame = QPointer(this)](bool confirmed) {
        if (confirmed && frame) {
            frame->disconnectAction_();
        }
    });
}
