#pragma once

#include "Domain/OrvanePresentation.h"

#include <memory>

class CoordinatorBox;
class TarrowDisplayIdentities;
class TarrowScreens;

// Whether a request counts as shown at the notch or floating. Before the runtime attaches to
// the shell, and once the shell is gone, every request is floating. The shell state is reached
// through the coordinator's box, which empties itself when the coordinator goes. Main thread
// only; the screens and identities must outlive the resolver.
class AnalyticsInvocationMetadataResolver {
public:
    AnalyticsInvocationMetadataResolver(const TarrowScreens& screens, const TarrowDisplayIdentities& identities);

    // The shell whose appearance and display preferences count from now on.
    void setCoordinatorBox(std::shared_ptr<CoordinatorBox> box) { box_ = std::move(box); }

    // `notch` for the notch presentation, or for `auto` on a screen with a notch; else `floating`.
    OrvanePresentation resolvedPresentation() const;

private:
    const TarrowScreens& screens_;
    const TarrowDisplayIdentities& identities_;
    std::shared_ptr<CoordinatorBox> box_;
};
