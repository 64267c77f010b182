#pragma once

#include "Plugins/Core/OrvanePluginModule.h"
#include "Plugins/Notion/NotionPluginConfiguration.h"

#include <functional>
#include <memory>

class NotionClient;

// Saves a result as a new child page of the parent page the person chose: the title from
// the result's first line (at most 80 characters), the result's Markdown as the page.
// Nothing of the copied source is sent.
class NotionPlugin final : public OrvanePluginModule {
public:
    // The maker of the plug-in's settings editor, bound to the plug-in; given by the widgets side.
    using SettingsViewFactory = std::function<OrvanePluginSettingsModule::SettingsViewMaker(NotionPlugin&)>;

    // Without a settings view factory the plug-in has no editor to offer.
    NotionPlugin(std::unique_ptr<NotionPluginConfiguration> configuration, std::unique_ptr<NotionClient> client,
                 SettingsViewFactory makeSettingsView = {});
    ~NotionPlugin() override;

    static const OrvanePluginDescriptor& fixedDescriptor();

    NotionPluginConfiguration& configuration() { return *configuration_; }
    // A key or a page is stored: there is something to disconnect.
    bool hasStoredConfiguration() const;

    const OrvanePluginDescriptor& descriptor() const override { return fixedDescriptor(); }
    OrvanePluginState state() const override { return configuration_->state(); }
    bool automaticallySavesResults() const override { return configuration_->automaticallySavesResults(); }
    QCoro::Task<> perform(OrvanePluginExecution execution, CancellationToken token) override;
    void setAutomaticallySavesResults(bool enabled) override;
    OrvanePluginSettingsModule settingsModule() override;
    Subscription observeWillChange(std::function<void()> observer) override;

private:
    std::unique_ptr<NotionPluginConfiguration> configuration_;
    std::unique_ptr<NotionClient> client_;
    OrvanePluginSettingsModule::SettingsViewMaker settingsView_;
};
