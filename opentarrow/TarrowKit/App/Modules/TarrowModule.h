#pragma once

#include "Support/CancellationToken.h"
#include "TarrowKit/App/Modules/TarrowModuleDescriptor.h"

#include <qcoro/qcorotask.h>

struct TarrowConfiguration;

// One piece of panel content with its own configuration, defaults suite, folder and services.
// Only one module is active at a time. Every hook runs on the main thread.
class TarrowModule {
public:
    virtual ~TarrowModule() = default;

    virtual const TarrowModuleDescriptor& descriptor() const = 0;
    // What the panel shows while the module is active; built again on every activation.
    virtual TarrowConfiguration makeConfiguration() = 0;
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    // Called on a resident module after the panel has switched away from it, within a time
    // limit whose end cancels `token`. By default it returns on the next turn of the event loop.
    virtual QCoro::Task<> prepareForSwitchAway(CancellationToken token);
};
