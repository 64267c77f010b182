#pragma once

#include "TarrowKit/App/TarrowSurfaceClaim.h"
#include "TarrowKit/App/TarrowSurfaceToken.h"
#include "TarrowKit/TarrowPublisher.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

// What a module may ask of the shell to show the panel briefly on its own: a claim is admitted
// or refused, and an admitted one is ended by its token. Main thread only.
class TarrowSurfacePresenting {
public:
    virtual ~TarrowSurfacePresenting() = default;

    // The user is working with the panel now; claims are refused meanwhile.
    virtual bool isUserEngaged() const = 0;
    virtual TarrowPublisher<bool> userEngagementChanges() = 0;
    // The module the shell shows.
    virtual std::string activeModuleID() const = 0;
    // None when the claim is refused.
    virtual QCoro::Task<std::optional<TarrowSurfaceToken>> beginTransientPresentation(TarrowSurfaceClaim claim) = 0;
    virtual QCoro::Task<> endTransientPresentation(TarrowSurfaceToken token) = 0;
};
