#pragma once

#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/Notion/NotionPluginConfiguration.h"

#include <memory>

class HTTPTransport;
class KeychainCredentialStore;
class NotionPlugin;
class ObsidianPlugin;
class UserDefaults;

// The program's plug-ins, Notion then Obsidian, each with its settings editor: the model's
// plug-ins know nothing of the widgets that edit them, so they are put together here.
struct OrvanePluginFactory {
    // The Notion configuration reads its key from `keychain` at once, or when `readLater` runs
    // the read (an unlock prompt waits).
    static PluginRegistry::Plugins makePlugins(KeychainCredentialStore& keychain, UserDefaults& defaults,
                                               HTTPTransport& transport,
                                               NotionPluginConfiguration::ReadLater readLater = {});

    // The makers of each plug-in's settings editor, bound to the plug-in.
    static OrvanePluginSettingsModule::SettingsViewMaker notionSettingsView(NotionPlugin& plugin);
    static OrvanePluginSettingsModule::SettingsViewMaker obsidianSettingsView(ObsidianPlugin& plugin);
};
