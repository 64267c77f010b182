/*
 * Shows a connection's default state by switching a two-page stack between a mark and a button,
 * from what the two stores say. refresh() derives two facts, whether this option is the default
 * and whether it is connected, and sets the explanation, the visible page and its size from them.
 * The constructor ends with it. A click calls activate() and does not redraw the row itself; a
 * later refresh() shows the outcome.
 */
#include "Views/Settings/Components/AIProviderUsageControl.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Views/Settings/AIConnectionStatus.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

// The base is constructed first and holds the new stack, so control() can be cast back to it here.
// The detail text passed up is a placeholder that refresh() replaces.
AIProviderUsageControl::AIProviderUsageControl(AIConnectionOption option, AppPreferencesStore& preferences,
                                               AIConfigurationStore& configuration, QWidget* parent)
    : SettingsLabeledRow("Provider", detail(false, false), new QStackedWidget, parent), option_(option),
      preferences_(preferences), configuration_(configuration), content_(static_cast<QStackedWidget*>(control())),
      defaultMark_(new SettingsSymbolLabel("checkmark", "In use")),
      useAsDefault_(new QPushButton(QStringLiteral("Use as Default")))
{
    // Otherwise Enter in a dialog could press this button.
    useAsDefault_->setAutoDefault(false);
    content_->addWidget(defaultMark_);
    content_->addWidget(useAsDefault_);
    content_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    connect(useAsDefault_, &QPushButton::clicked, this, [this] {
        // Checked again on the click, since the button's enabled state dates from the last
        // refresh().
        if (AIConnectionStatus::isConnected(option_, configuration_)) {
            activate(option_, preferences_);
        }
    });
    refresh();
}

const char* AIProviderUsageControl::detail(bool isDefault, bool connected)
{
    if (isDefault) {
        return connected ? "New summaries and translations use this connection."
                         : "Finish setup before Orvane can use this connection.";
    }
    return connected ? "Make this connection the default for new requests."
                     : "Connect this provider before making it the default.";
}

void AIProviderUsageControl::refresh()
{
    const bool isDefault = connectionOption(preferences_) == option_;
    const bool connected = AIConnectionStatus::isConnected(option_, configuration_);
    label()->detail()->setText(QString::fromUtf8(detail(isDefault, connected)));
    if (isDefault) {
        defaultMark_->setContent(connected ? "checkmark" : "exclamationmark.triangle.fill",
                                 connected ? "In use" : "Needs setup");
        defaultMark_->setRole(connected ? TarrowTextRole::accent : TarrowTextRole::warning);
        content_->setCurrentWidget(defaultMark_);
    } else {
        useAsDefault_->setEnabled(connected);
        content_->setCurrentWidget(useAsDefault_);
    }
    // A stacked widget's own hint covers its largest page, so the size is pinned to the current
    // one, after its content is set.
    content_->setFixedSize(content_->currentWidget()->sizeHint());
}
