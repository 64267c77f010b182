#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "Plugins/Core/OrvanePluginExecution.h"
#include "Plugins/Core/OrvanePluginState.h"
#include "Support/CancellationToken.h"

#include <qcoro/qcorotask.h>

// One plug-in that saves a finished result somewhere outside the application; one
// long-lived object per plug-in, used on the main thread. `perform` is called only by the
// execution coordinator, never twice at once for one result, but saves of different
// results may overlap: a plug-in keeps no per-save state.
class OrvanePlugin {
public:
    OrvanePlugin() = default;
    OrvanePlugin(const OrvanePlugin&) = delete;
    OrvanePlugin& operator=(const OrvanePlugin&) = delete;
    virtual ~OrvanePlugin() = default;

    virtual const OrvanePluginDescriptor& descriptor() const = 0;
    // Worked out from the configuration at each read.
    virtual OrvanePluginState state() const = 0;
    virtual bool automaticallySavesResults() const = 0;
    // Returns when the result was saved; throws a DescribedError whose description is the
    // failure's text, or CancellationError when `token` fired (never reported as a failure).
    virtual QCoro::Task<> perform(OrvanePluginExecution execution, CancellationToken token) = 0;
    // Switching on is ignored while the plug-in is not configured.
    virtual void setAutomaticallySavesResults(bool enabled) = 0;
};
