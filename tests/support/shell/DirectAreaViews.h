#pragma once

#include "TarrowApp/TarrowAreaViews.h"

// The panel's areas straight from the configuration active when the surface is built: its
// home as the expanded content, its compact views and its attached accessory, each seeing the
// theme resolved when they were built. For programs that show the shell before the module
// routers exist.
TarrowAreaViews directAreaViews();
