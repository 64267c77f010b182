#pragma once

#include "Domain/AIConnectionOption.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"

class AIConfigurationStore;
class AppPreferencesStore;
class QPushButton;
class QStackedWidget;
class SettingsSymbolLabel;

// The "Usage" row of a connection's page: whether new requests use this connection. The
// connection in use says so ("In use", or "Needs setup" until it is set up); another offers
// "Use as Default", enabled once it is set up.
class AIProviderUsageControl : public SettingsLabeledRow {
public:
    AIProviderUsageControl(AIConnectionOption option, AppPreferencesStore& preferences,
                           AIConfigurationStore& configuration, QWidget* parent = nullptr);

    // The row's explanation for a default or other connection, set up or not.
    static const char* detail(bool isDefault, bool connected);

    // Reads the stores again.
    void refresh();

    QPushButton* useAsDefaultButton() const { return useAsDefault_; }
    // The label shown for the default connection.
    SettingsSymbolLabel* defaultMark() const { return defaultMark_; }

private:
    AIConnectionOption option_;
    AppPreferencesStore& preferences_;
    AIConfigurationStore& configuration_;
    QStackedWidget* content_;
    SettingsSymbolLabel* defaultMark_;
    QPushButton* useAsDefault_;
};
