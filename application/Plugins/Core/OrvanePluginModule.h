#pragma once

#include "Plugins/Core/OrvanePlugin.h"
#include "Plugins/Core/OrvanePluginSettingsModule.h"
#include "Support/Subscription.h"

#include <functional>

// A plug-in as the registry holds it: with its settings and its change announcement.
class OrvanePluginModule : public OrvanePlugin {
public:
    virtual OrvanePluginSettingsModule settingsModule() = 0;
    // Runs just before anything the plug-in reports changes (its state, its automatic-save
    // flag, anything its settings editor shows).
    [[nodiscard]] virtual Subscription observeWillChange(std::function<void()> observer) = 0;
};
