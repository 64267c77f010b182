#include "Views/Settings/Components/AIProviderModelEditor.h"

#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Views/Components/AIModelSelectionSections.h"
#include "Views/Components/OrvaneSelectionPicker.h"
#include "Views/Settings/Components/SettingsRowLabel.h"

#include <QLabel>

namespace {

StoredPublished<std::string>& modelPreference(AIConnectionOption option, AppPreferencesStore& preferences)
{
    switch (option) {
    case AIConnectionOption::chatGPT: return preferences.chatGPTModelIdentifier;
    case AIConnectionOption::openAIAPIKey: return preferences.openAIModelIdentifier;
    case AIConnectionOption::openRouter: return preferences.openRouterModelIdentifier;
    case AIConnectionOption::gemini: return preferences.geminiModelIdentifier;
    case AIConnectionOption::claude: return preferences.claudeModelIdentifier;
    }
    return preferences.openRouterModelIdentifier;
}

} // namespace

AIProviderModelEditor::AIProviderModelEditor(AIConnectionOption option, AppPreferencesStore& preferences,
                                             AIConfigurationStore& configuration, TarrowFrameClock* frameClock,
                                             QWidget* parent)
    : SettingsLabeledRow(
        "Model", "",
        new OrvaneSelectionPicker("Choose a model", "Search models", "Model", OrvaneSelectionPickerChrome::standard),
        parent),
      option_(option), preferences_(preferences), configuration_(configuration),
      picker_(static_cast<OrvaneSelectionPicker*>(control()))
{
    label()->detail()->hide();
    picker_->setFrameClock(frameClock);
    picker_->setOnSelectionWritten([this](const std::string& identifier) { write(identifier); });
    refresh();
}

const std::string& AIProviderModelEditor::storedIdentifier() const
{
    return modelPreference(option_, preferences_)();
}

void AIProviderModelEditor::write(const std::string& identifier)
{
    modelPreference(option_, preferences_).set(identifier);
}

void AIProviderModelEditor::refresh()
{
    const std::string selected = storedIdentifier();
    auto sections = AIModelSelectionSections::make(option_, selected, configuration_.chatGPTModels());
    if (sections != picker_->sections()) {
        picker_->setSections(std::move(sections));
    }
    if (picker_->selection() != selected) {
        picker_->setSelection(selected);
    }
}
