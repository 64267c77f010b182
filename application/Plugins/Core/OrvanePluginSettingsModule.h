#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "Plugins/Core/OrvanePluginState.h"

#include <functional>
#include <memory>

class QWidget;

// What the settings window gets for one plug-in, read at one moment.
struct OrvanePluginSettingsModule {
    // Makes the plug-in's settings editor. The widgets side makes it and hands it to the plug-in
    // when the program is put together: the model builds no widget.
    using SettingsViewMaker = std::function<std::unique_ptr<QWidget>()>;

    OrvanePluginID id;
    OrvanePluginDescriptor descriptor;
    OrvanePluginState state;
    bool automaticallySavesResults = false;
    // Empty while the plug-in has no editor.
    SettingsViewMaker settingsView;
};
