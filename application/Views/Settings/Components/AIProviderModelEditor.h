#pragma once

#include "Domain/AIConnectionOption.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"

#include <string>

class AIConfigurationStore;
class AppPreferencesStore;
class OrvaneSelectionPicker;
class TarrowFrameClock;

// The "Model" row of a connection's page: a searchable picker over the connection's models
// whose pick writes the connection's model preference. It is shown and editable whether or
// not the connection is set up.
class AIProviderModelEditor : public SettingsLabeledRow {
public:
    AIProviderModelEditor(AIConnectionOption option, AppPreferencesStore& preferences,
                          AIConfigurationStore& configuration, TarrowFrameClock* frameClock = nullptr,
                          QWidget* parent = nullptr);

    // Reads the stores again.
    void refresh();

    OrvaneSelectionPicker* picker() const { return picker_; }

private:
    const std::string& storedIdentifier() const;
    void write(const std::string& identifier);

    AIConnectionOption option_;
    AppPreferencesStore& preferences_;
    AIConfigurationStore& configuration_;
    OrvaneSelectionPicker* picker_;
};
