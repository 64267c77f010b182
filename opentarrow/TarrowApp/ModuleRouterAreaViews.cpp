/*
 * Produces the default content of the surface: an expanded view, two compact views for the leading
 * and trailing slots, and an accessory view, all on the same module host and shell state. User
 * actions in the expanded view reach the coordinator through the shared box, not through a direct
 * pointer. Parts of the expanded view may be built later through a caller's hook, and that work is
 * traced under the same name as the first part.
 */
#include "ModuleRouterAreaViews.h"

#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/CoordinatorBox.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/Views/ModuleRouterAttachedAccessoryView.h"
#include "TarrowKit/App/Views/ModuleRouterCompactView.h"
#include "TarrowKit/App/Views/ModuleRouterExpandedView.h"
#include "Support/StartupTrace.h"

TarrowAreaViews moduleRouterAreaViews(TarrowFrameClock* frameClock, Clock* clock, TarrowScreens* screens,
                                      const TarrowDisplayIdentities* displayIdentities,
                                      ModuleRouterExpandedView::BuildLater buildLater)
{
    return [frameClock, clock, screens, displayIdentities, buildLater](ModuleHost& moduleHost, AppState& appState,
                                                                       std::shared_ptr<CoordinatorBox> box) {
        ModuleRouterExpandedView::Actions actions;
        // The coordinator is looked up at the moment of the action, as in the three actions below;
        // when the box has none, the action does nothing.
        actions.toggleKeepOpen = [box] {
            if (AppCoordinator* coordinator = box->coordinator()) {
                coordinator->toggleKeepTarrowOpen();
            }
        };
        actions.hide = [box] {
            if (AppCoordinator* coordinator = box->coordinator()) {
                // Hiding takes the same path as the escape command, so both behave alike.
                coordinator->handleEscapeCommand();
            }
        };
        actions.resetAllSettings = [box] {
            if (AppCoordinator* coordinator = box->coordinator()) {
                coordinator->resetAllSettingsToDefaults();
            }
        };
        actions.switchModule = [box](const std::string& moduleID) {
            if (AppCoordinator* coordinator = box->coordinator()) {
                coordinator->switchModule(moduleID);
            }
        };
        Tarrow::Content content;
        {
            const StartupTrace::Step step("expanded view");
            ModuleRouterExpandedView::BuildLater tracedBuildLater;
            // An empty hook must stay empty: a wrapper around it would look usable to the view and
            // throw std::bad_function_call when called.
            if (buildLater) {
                tracedBuildLater = [buildLater](std::function<void()> build) {
                    buildLater([build = std::move(build)] {
                        // The outer step ends with its block, so a deferred build opens its own
                        // when it finally runs.
                        const StartupTrace::Step step("expanded view");
                        build();
                    });
                };
            }
            content.expanded =
                std::make_unique<ModuleRouterExpandedView>(moduleHost, appState, std::move(actions), frameClock, clock,
                                                           screens, displayIdentities, tracedBuildLater);
        }
        // Both compact views are the same class, told apart by the slot they are given.
        content.compactLeading =
            std::make_unique<ModuleRouterCompactView>(moduleHost, appState, ModuleRouterCompactView::Slot::leading);
        content.compactTrailing =
            std::make_unique<ModuleRouterCompactView>(moduleHost, appState, ModuleRouterCompactView::Slot::trailing);
        // Always there, so that an accessory a later configuration brings shows; empty, it takes
        // no room and the surface draws no card.
        content.attachedAccessory = std::make_unique<ModuleRouterAttachedAccessoryView>(moduleHost, appState);
        return content;
    };
}
