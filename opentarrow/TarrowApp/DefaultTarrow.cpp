/*
 * Builds the factory the coordinator calls to get its surface. Each call reads the module host's
 * configuration, makes the area views, hands both to a new Tarrow and then attaches the back
 * swipe. The style is fixed at that point, while the swipe's two callbacks look up the
 * configuration again whenever they run.
 */
#include "TarrowApp/DefaultTarrow.h"

#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowApp/ModuleRouterAreaViews.h"
#include "TarrowApp/TarrowPlatform.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"

AppCoordinator::SurfaceFactory makeDefaultTarrow(TarrowPlatform& platform, TarrowAreaViews areaViews)
{
    // Holds the platform by reference but owns the area views, so the factory can outlive this
    // function's arguments.
    return [&platform, areaViews = std::move(areaViews)](
               ModuleHost& moduleHost, AppState& appState,
               std::shared_ptr<CoordinatorBox> box) -> std::unique_ptr<TarrowSurfaceDriving> {
        const TarrowChromeBehavior& behavior = moduleHost.chromeBehavior();
        const TarrowConfiguration& configuration = moduleHost.configuration();
        const TarrowStyle style = configuration.style.value_or(TarrowConfiguration::defaultStyle());
        const TarrowAttachedAccessoryStyle accessoryStyle = configuration.attachedAccessory
                                                                ? configuration.attachedAccessory->style
                                                                : TarrowAttachedAccessoryStyle::standard();
        // Only one branch runs, so the box is moved once. The default routers get a hook that puts
        // off builds until the first panel frame is done.
        Tarrow::Content content =
            areaViews ? areaViews(moduleHost, appState, std::move(box))
                      : moduleRouterAreaViews(&platform.frameClock(), &platform.clock(), &platform.screens(),
                                              &platform.displayIdentities(), [&platform](std::function<void()> build) {
                                                  platform.afterFirstPanelFrame(std::move(build));
                                              })(moduleHost, appState, std::move(box));
        auto surface = std::make_unique<Tarrow>(
            Tarrow::Environment{platform.clock(), platform.frameClock(), platform.screens(), platform.panelWindows()},
            behavior.hoverBehavior, style, behavior.compactIdleDimming, accessoryStyle, std::move(content));
        // The coordinator owns the shell state and shares the module host; both outlive its surface.
        surface->configureBackSwipe(
            [&moduleHost, &appState] {
                // Read on each query, so a top bar or history that changes later is taken into
                // account.
                return moduleHost.configuration().topBar.showsTopBar && appState.canNavigateBack();
            },
            [&moduleHost, &appState] {
                // Navigating inside the transaction lets views that react synchronously pick up
                // the configured back animation.
                TarrowTransaction::with(moduleHost.configuration().motion.leadingClusterBack,
                                        [&appState] { appState.navigateBack(); });
            });
        return surface;
    };
}
