/*
 * Turns a result into a Notion page request and sends it with a key fetched for that one save.
 * State, switch and change notices all come from the configuration; this class adds the rule that
 * automatic saving can be turned on only while the setup is complete.
 */
#include "Plugins/Notion/NotionPlugin.h"

#include "Domain/OrvaneOutputTitle.h"
#include "NotionAPIKit/NotionClient.h"
#include "NotionAPIKit/NotionPageRequest.h"
#include "Plugins/Core/OrvanePluginError.h"
#include "Support/UnicodeText.h"

namespace {

constexpr std::size_t notionTitleLength = 80;

} // namespace

NotionPlugin::NotionPlugin(std::unique_ptr<NotionPluginConfiguration> configuration,
                           std::unique_ptr<NotionClient> client, SettingsViewFactory makeSettingsView)
    : configuration_(std::move(configuration)), client_(std::move(client))
{
    // The factory gets the plug-in while its constructor still runs, but the configuration and the
    // client are already in place. An empty factory is skipped because calling an empty
    // std::function throws.
    if (makeSettingsView) {
        settingsView_ = makeSettingsView(*this);
    }
}

NotionPlugin::~NotionPlugin() = default;

const OrvanePluginDescriptor& NotionPlugin::fixedDescriptor()
{
    static const OrvanePluginDescriptor descriptor{OrvanePluginID::notion, "Notion", "Create a page from any result",
                                                   "Send to Notion", "PluginLogoNotion"};
    return descriptor;
}

bool NotionPlugin::hasStoredConfiguration() const
{
    // Either one is enough here, while a configured state needs both.
    return configuration_->hasAPIKey() || !configuration_->parentPageID().empty();
}

QCoro::Task<> NotionPlugin::perform(OrvanePluginExecution execution, CancellationToken token)
{
    if (!configuration_->state().isConfigured()) {
        throw OrvanePluginError::notConfigured(fixedDescriptor().displayName);
    }
    // The request holds everything it needs: a change of the setup while it is in flight
    // does not reach it.
    std::string title = graphemePrefix(OrvaneOutputTitle::extract(execution.output), notionTitleLength);
    // The title has to be extracted before this line, which moves the text out of the output.
    NotionPageRequest request(configuration_->parentPageID(), std::move(title), std::move(execution.output.text));
    // A failure to get the key throws here, before the client is called, so no page is created.
    std::string key = co_await configuration_->apiKey();
    co_await client_->createPage(std::move(request), std::move(key), std::move(token));
}

void NotionPlugin::setAutomaticallySavesResults(bool enabled)
{
    // Turning on without a complete setup is ignored without an error, so a caller should read the
    // switch back. Turning off passes in every state.
    if (enabled && !state().isConfigured()) {
        return;
    }
    configuration_->storeAutomaticallySavesResults(enabled);
}

OrvanePluginSettingsModule NotionPlugin::settingsModule()
{
    return OrvanePluginSettingsModule{
        .id = OrvanePluginID::notion,
        .descriptor = fixedDescriptor(),
        .state = state(),
        .automaticallySavesResults = automaticallySavesResults(),
        .settingsView = settingsView_,
    };
}

Subscription NotionPlugin::observeWillChange(std::function<void()> observer)
{
    return configuration_->observeWillChange(std::move(observer));
}
