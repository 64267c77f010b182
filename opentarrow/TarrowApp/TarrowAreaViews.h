#pragma once

#include "TarrowSurface/Tarrow.h"

#include <functional>
#include <memory>

class AppState;
class CoordinatorBox;
class ModuleHost;

// Makes the panel's four areas (expanded content, the two compact slots and the attached
// accessory) once, when the default surface is built. The views observe the module host and
// the shell state, and reach the coordinator through the box, doing nothing once it is gone.
using TarrowAreaViews =
    std::function<Tarrow::Content(ModuleHost& moduleHost, AppState& appState, std::shared_ptr<CoordinatorBox> box)>;
