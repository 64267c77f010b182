#pragma once

#include "TarrowKit/App/TarrowActivationPolicy.h"

// Linux has no dock: the tray icon and the panel are the application's only presence either
// way, so the policy changes nothing on screen.
class LinuxTarrowActivationPolicy final : public TarrowActivationPolicy {
public:
    bool setPolicy(Policy) override { return true; }
};
