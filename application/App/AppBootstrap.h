#pragma once

#include "App/AppRuntimeEnvironment.h"
#include "TarrowKit/App/TarrowConfiguration.h"

#include <memory>

class AppRuntime;

// Makes the one runtime and the panel shell's configuration around it. Every closure stored in
// the configuration holds the runtime, so the shell, which keeps the configuration for the
// process's life, keeps it alive. Main thread only.
class AppBootstrap {
public:
    AppBootstrap() = delete;

    static TarrowConfiguration makeConfiguration(AppRuntimeEnvironment environment);
    // The same around a runtime made beforehand (the test harness keeps a handle on it).
    static TarrowConfiguration makeConfiguration(std::shared_ptr<AppRuntime> runtime);
    // How the panel drops, rises and changes between compact and expanded.
    static TarrowTransitionConfiguration panelTransitions();
};
