#pragma once

#include "TarrowApp/TarrowAreaViews.h"
#include "TarrowKit/App/AppCoordinator.h"

class TarrowPlatform;

// The coordinator's default surface: a Tarrow on the platform's clocks, screens and panel
// windows, its hover behaviour and idle dimming from the host's chrome behaviour, its style and
// accessory style from the configuration active when it is built, its areas from `areaViews`
// (the module routers on the platform's clocks without one), and the back swipe, enabled while
// the top bar shows and there is somewhere to go back to. The platform must outlive every
// surface the factory makes.
AppCoordinator::SurfaceFactory makeDefaultTarrow(TarrowPlatform& platform, TarrowAreaViews areaViews);
