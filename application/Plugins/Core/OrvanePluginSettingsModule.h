#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "Plugins/Core/OrvanePluginState.h"

#include <functional>
#include <memory>

class QWidget;

// What the settings window gets for one plug-in, read at one moment.
struct OrvanePluginSettingsModule {
    OrvanePluginID id;
    OrvanePluginDescriptor descriptor;
    OrvanePluginState state;
    bool automaticallySavesResults = false;
    // Makes the plug-in's settings editor; empty while the plug-in has none.
    std::function<std::unique_ptr<QWidget>()> settingsView;
};
