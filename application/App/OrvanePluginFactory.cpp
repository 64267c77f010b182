/*
 * Assembles the plug-in list, giving each plug-in sole ownership of its configuration and passing
 * in the function that makes its settings editor. The credential store, the defaults and the
 * transport stay the caller's and are handed on by reference.
 */
#include "App/OrvanePluginFactory.h"

#include "NotionAPIKit/HTTPNotionClient.h"
#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/Notion/UI/NotionSettingsEditor.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Plugins/Obsidian/UI/ObsidianSettingsEditor.h"

PluginRegistry::Plugins OrvanePluginFactory::makePlugins(KeychainCredentialStore& keychain, UserDefaults& defaults,
                                                         HTTPTransport& transport,
                                                         NotionPluginConfiguration::ReadLater readLater)
{
    PluginRegistry::Plugins plugins;
    // The editor function is passed uncalled: it needs the finished plug-in, which doesn't exist
    // until this constructor has run.
    plugins.push_back(std::make_unique<NotionPlugin>(
        std::make_unique<NotionPluginConfiguration>(keychain, defaults, std::move(readLater)),
        std::make_unique<HTTPNotionClient>(transport), notionSettingsView));
    // The folder check is handed over as a function too, so the plug-in can run it when it needs
    // the answer.
    plugins.push_back(std::make_unique<ObsidianPlugin>(std::make_unique<ObsidianPluginConfiguration>(defaults),
                                                       ObsidianPlugin::canWriteInFolderByPermissions,
                                                       obsidianSettingsView));
    return plugins;
}

OrvanePluginSettingsModule::SettingsViewMaker OrvanePluginFactory::notionSettingsView(NotionPlugin& plugin)
{
    // The maker keeps a reference, so it must not be called after the plug-in is gone. Each call
    // builds a new editor that the caller owns.
    return [&plugin]() -> std::unique_ptr<QWidget> { return std::make_unique<NotionSettingsEditor>(plugin); };
}

OrvanePluginSettingsModule::SettingsViewMaker OrvanePluginFactory::obsidianSettingsView(ObsidianPlugin& plugin)
{
    return [&plugin]() -> std::unique_ptr<QWidget> { return std::make_unique<ObsidianSettingsEditor>(plugin); };
}
