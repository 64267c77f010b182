#pragma once

#include "Plugins/Core/OrvanePluginID.h"

#include <string>

// A plug-in as the person sees it; fixed for the plug-in's life.
struct OrvanePluginDescriptor {
    OrvanePluginID id;
    std::string displayName;
    std::string summary;
    std::string actionTitle;
    std::string assetName;

    bool operator==(const OrvanePluginDescriptor&) const = default;
};
