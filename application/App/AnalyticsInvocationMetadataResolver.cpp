/*
 * Decides between notch and floating from the shell's state at the time of each call, so a changed
 * preference counts from the next request.
 */
#include "App/AnalyticsInvocationMetadataResolver.h"

#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/CoordinatorBox.h"
#include "TarrowKit/System/TarrowScreenLocator.h"

AnalyticsInvocationMetadataResolver::AnalyticsInvocationMetadataResolver(const TarrowScreens& screens,
                                                                         const TarrowDisplayIdentities& identities)
    : screens_(screens), identities_(identities)
{
}

OrvanePresentation AnalyticsInvocationMetadataResolver::resolvedPresentation() const
{
    // Both a box never set and a box already emptied end up as null here.
    AppCoordinator* coordinator = box_ ? box_->coordinator() : nullptr;
    if (coordinator == nullptr) {
        return OrvanePresentation::floating;
    }
    const AppState& state = coordinator->appState();
    switch (state.appearancePreferences().presentation) {
    case TarrowPresentation::notch: return OrvanePresentation::notch;
    case TarrowPresentation::floating: return OrvanePresentation::floating;
    // Leaves the switch, because for this case the screen decides.
    case TarrowPresentation::auto_: break;
    }
    // Uses the screen chosen by the display preference; if none is found, the result is floating.
    const auto screen = TarrowScreenLocator::screen(state.displayPreference(), screens_, identities_);
    return screen && screen->hasNotch() ? OrvanePresentation::notch : OrvanePresentation::floating;
}
