#pragma once

#include "TarrowApp/TarrowAreaViews.h"
#include "TarrowKit/App/Views/ModuleRouterExpandedView.h"

class Clock;
class TarrowDisplayIdentities;
class TarrowFrameClock;
class TarrowScreens;

// The shell's areas as the module routers: the active module's expanded view, its two compact
// slots and its attached accessory (empty while the configuration has none), all following
// module switches and new configurations. The accessory's card keeps the style the surface was
// built with. The expanded view's actions reach the coordinator through
// the box and do nothing once it is gone. The clocks (optional) animate the chrome and hold the
// panel open under popups; the screens and display identities (optional) give the built-in
// settings their display row and height. All outlive the views. With `buildLater`, the expanded
// view is built when the work it is given runs, or when first needed before then.
TarrowAreaViews moduleRouterAreaViews(TarrowFrameClock* frameClock = nullptr, Clock* clock = nullptr,
                                      TarrowScreens* screens = nullptr,
                                      const TarrowDisplayIdentities* displayIdentities = nullptr,
                                      ModuleRouterExpandedView::BuildLater buildLater = {});
