#pragma once

#include "TarrowKit/App/TarrowConfiguration.h"

// The demo's settings variant: two sections of its own ("Sync" and "Labs") among the shell's
// groups, with the haptic feedback and layout rows hidden.
void addDemoSettingsSections(TarrowConfiguration& configuration);
