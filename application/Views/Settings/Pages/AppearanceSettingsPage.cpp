#include "Views/Settings/Pages/AppearanceSettingsPage.h"

#include "Services/AppPreferencesStore.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentPicker.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "TarrowKit/App/Views/Shared/TarrowDisplayMenu.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Pages/SettingsDisplayOption.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include <cmath>

AppearanceSettingsPage::AppearanceSettingsPage(AppState& appState, AppPreferencesStore& preferences,
                                               TarrowScreens* screens, const TarrowDisplayIdentities* displayIdentities,
                                               TarrowFrameClock* frameClock, QWidget* parent)
    : SettingsPage(parent), appState_(appState), preferences_(preferences), theme_(new TarrowComboBox),
      layout_(new TarrowComboBox),
      display_(new TarrowDisplayMenu(
          appState, screens, displayIdentities,
          [](const auto& current, const auto& displays) { return SettingsDisplayOption::entries(displays, current); })),
      accent_(new SettingsAccentPicker([&appState] { return appState.appearancePreferences().accentPreset; },
                                       [&appState](TarrowAccentPreset preset) {
                                           TarrowAppearancePreferences changed = appState.appearancePreferences();
                                           changed.accentPreset = preset;
                                           appState.replaceAppearancePreferences(changed);
                                       },
                                       frameClock)),
      textSize_(new SettingsSliderRow(
          "Result text size", "Applies to summary and translation results.", "10", "22",
          {.lower = 10, .upper = 22, .step = 1}, [&preferences] { return preferences.resultFontSize(); },
          [&preferences](double size) { preferences.resultFontSize.set(size); },
          [](double size) { return std::to_string(static_cast<long long>(std::trunc(size))) + " pt"; })),
      renderer_(this, [this] { render(); })
{
    const auto addLabelledMenu = [](SettingsSection& section, const char* title, const char* detail, QComboBox* menu) {
        auto* row = new SettingsLabeledRow(title, detail, menu);
        if (*detail == '\0') {
            row->hideDetail();
        }
        section.addRow(row);
    };

    auto* theme = new SettingsSection(std::string("Theme"));
    theme_->setAccessibleName(QStringLiteral("Theme"));
    theme_->addItem(QStringLiteral("System"), static_cast<int>(OrvaneInterfaceAppearance::system));
    theme_->addItem(QStringLiteral("Light"), static_cast<int>(OrvaneInterfaceAppearance::light));
    theme_->addItem(QStringLiteral("Dark"), static_cast<int>(OrvaneInterfaceAppearance::dark));
    addLabelledMenu(*theme, "Appearance", "Use the system appearance or always use Light or Dark.", theme_);
    addSection(theme);

    auto* panel = new SettingsSection(std::string("Panel"));
    layout_->setAccessibleName(QStringLiteral("Layout"));
    layout_->addItem(QStringLiteral("Auto"), static_cast<int>(TarrowPresentation::auto_));
    layout_->addItem(QStringLiteral("Top edge"), static_cast<int>(TarrowPresentation::notch));
    layout_->addItem(QStringLiteral("Floating"), static_cast<int>(TarrowPresentation::floating));
    addLabelledMenu(*panel, "Layout", "", layout_);
    display_->setAccessibleName(QStringLiteral("Display"));
    addLabelledMenu(*panel, "Display", "", display_);
    addSection(panel);

    auto* accent = new SettingsSection(std::string("Accent"));
    auto* colorRow = new SettingsLabeledRow("Color", "", accent_);
    colorRow->hideDetail();
    accent->addRow(colorRow);
    addSection(accent);

    auto* results = new SettingsSection(std::string("Results"));
    results->addRow(textSize_);
    addSection(results);

    for (QComboBox* menu : {theme_, layout_}) {
        menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    // A menu writes only when the person picks an entry, also the one already chosen.
    connect(theme_, &QComboBox::activated, this, [this](int index) {
        preferences_.interfaceAppearance.set(static_cast<OrvaneInterfaceAppearance>(theme_->itemData(index).toInt()));
    });
    connect(layout_, &QComboBox::activated, this, [this](int index) {
        TarrowAppearancePreferences changed = appState_.appearancePreferences();
        changed.presentation = static_cast<TarrowPresentation>(layout_->itemData(index).toInt());
        appState_.replaceAppearancePreferences(changed);
    });

    const auto schedule = [this](const auto&) { renderer_.schedule(); };
    subscriptions_.push_back(appState_.appearancePreferencesPublisher().sink(schedule));
    subscriptions_.push_back(preferences_.interfaceAppearance.observe(schedule));
    subscriptions_.push_back(preferences_.resultFontSize.observe(schedule));
    renderer_.renderNow();
}

QComboBox* AppearanceSettingsPage::displayMenu() const
{
    return display_;
}

void AppearanceSettingsPage::render()
{
    const TarrowAppearancePreferences& appearance = appState_.appearancePreferences();
    {
        const QSignalBlocker themeBlocker(theme_);
        const QSignalBlocker layoutBlocker(layout_);
        theme_->setCurrentIndex(theme_->findData(static_cast<int>(preferences_.interfaceAppearance())));
        layout_->setCurrentIndex(layout_->findData(static_cast<int>(appearance.presentation)));
    }
    accent_->refresh();
    textSize_->refresh();
}
