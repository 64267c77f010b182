#include "Views/Settings/Pages/AISettingsPage.h"

#include "Services/AIConnectionOptionSelection.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Support/QtText.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "Views/Settings/AIConnectionStatus.h"
#include "Views/Settings/Components/SettingsFeedbackSection.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsProviderRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Components/SettingsValueText.h"
#include "Views/Settings/ConnectionStoresObserver.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

constexpr const char* connectedDetail = "Used for new summaries and translations.";
constexpr const char* needsSetupDetail = "Finish setup in Connections before using Orvane.";

} // namespace

AISettingsPage::AISettingsPage(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                               const OrvaneViewContext* context, QWidget* parent)
    : SettingsPage(parent), preferences_(preferences), configuration_(configuration), providerMenu_(new TarrowComboBox),
      model_(new SettingsValueText(QStringLiteral("Model")))
{
    providerMenu_->setAccessibleName(QStringLiteral("Provider"));
    providerMenu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto option : allCases<AIConnectionOption>()) {
        providerMenu_->addItem(toQString(displayName(option)), static_cast<int>(option));
    }
    connect(providerMenu_, &QComboBox::activated, this, [this](int index) { choose(index); });

    auto* provider = new SettingsSection(std::string("Provider"));
    auto* providerRow = new SettingsLabeledRow("Provider", needsSetupDetail, providerMenu_);
    providerLabel_ = providerRow->label();
    provider->addRow(providerRow);
    // The account's model names come from the server.
    TarrowWindowTheme::setTextRole(model_, TarrowTextRole::secondary);
    auto* modelRow = new SettingsLabeledRow("Model", "", model_);
    modelRow->hideDetail();
    provider->addRow(modelRow);
    addSection(provider);

    auto* connections = new SettingsSection(std::string("Connections"));
    for (const auto option : allCases<AIConnectionOption>()) {
        auto* row = new SettingsProviderRow(option, AIProviderPresentationState::notConfigured, context);
        rows_[static_cast<std::size_t>(option)] = row;
        connections->addRow(row);
    }
    addSection(connections);

    observer_ = new ConnectionStoresObserver(
        preferences, configuration, [this] { refresh(); }, this);
    refresh();
}

QString AISettingsPage::menuEntryText(AIConnectionOption option, bool connected)
{
    return connected ? toQString(displayName(option))
                     : toQString(displayName(option)) + QStringLiteral(" — Needs setup");
}

SettingsProviderRow* AISettingsPage::row(AIConnectionOption option) const
{
    return rows_[static_cast<std::size_t>(option)];
}

void AISettingsPage::refresh()
{
    const AIConnectionOption current = connectionOption(preferences_);
    const bool currentConnected = AIConnectionStatus::isConnected(current, configuration_);

    {
        const QSignalBlocker blocker(providerMenu_);
        auto* entries = static_cast<QStandardItemModel*>(providerMenu_->model());
        for (const auto option : allCases<AIConnectionOption>()) {
            const bool connected = AIConnectionStatus::isConnected(option, configuration_);
            QStandardItem* entry = entries->item(static_cast<int>(option));
            entry->setText(menuEntryText(option, connected));
            entry->setEnabled(connected || option == current);
        }
        providerMenu_->setCurrentIndex(static_cast<int>(current));
    }

    providerLabel_->detail()->setText(QString::fromUtf8(currentConnected ? connectedDetail : needsSetupDetail));
    model_->setText(currentConnected ? QString::fromStdString(
                        AIConnectionStatus::modelDisplayName(current, preferences_, configuration_))
                                     : QStringLiteral("—"));

    for (const auto option : allCases<AIConnectionOption>()) {
        row(option)->setStatus(presentationState(option, preferences_, configuration_));
    }

    SettingsFeedbackSection::show(configuration_.feedback(), feedback_, *this);
}

void AISettingsPage::choose(int index)
{
    const auto option = static_cast<AIConnectionOption>(providerMenu_->itemData(index).toInt());
    if (AIConnectionStatus::isConnected(option, configuration_)) {
        activate(option, preferences_);
    } else {
        refresh();
    }
}
