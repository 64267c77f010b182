/*
 * Registers two demo settings sections as builder lambdas, so their widgets are made when a
 * builder runs and not while the configuration is being filled, and hides two built-in rows.
 */
#include "DemoSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

std::unique_ptr<QWidget> demoSection(const char* text, const char* option)
{
    auto section = std::make_unique<QWidget>();
    // The layout is installed on the section, so the widgets added to it become the section's
    // children and are deleted with it.
    auto* layout = new QVBoxLayout(section.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(new QCheckBox(option));
    return section;
}

} // namespace

void addDemoSettingsSections(TarrowConfiguration& configuration)
{
    configuration.addSettingsSection("sync", "Sync", [] {
        return demoSection("The demo's own section: nothing is synced anywhere.", "Sync clipboard history");
    });
    configuration.addSettingsSection("labs", "Labs", [] {
        return demoSection("Another section of the demo, after its first.", "Try experimental layouts");
    });
    configuration.builtInSettings.hiddenItems = {TarrowBuiltInSettingsItem::hapticFeedback,
                                                 TarrowBuiltInSettingsItem::layout};
}
