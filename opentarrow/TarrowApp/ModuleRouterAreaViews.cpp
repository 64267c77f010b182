#include "ModuleRouterAreaViews.h"

#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/CoordinatorBox.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/Views/ModuleRouterAttachedAccessoryView.h"
#include "TarrowKit/App/Views/ModuleRouterCompactView.h"
#include "TarrowKit/App/Views/ModuleRouterExpandedView.h"

TarrowAreaViews moduleRouterAreaViews(TarrowFrameClock* frameClock, Clock* clock, TarrowScreens* screens,
                                      const TarrowDisplayIdentities* displayIdentities)
{
    return [frameClock, clock, screens, displayIdentities](ModuleHost& moduleHost, AppState& appState, std::shared_ptr<CoordinatorBox> box) {
        ModuleRouterExpandedView::Actions actions;
        actions.toggleKeepOpen = [box] {
            if (AppCoordinator* coordinator = box->coordinator()) {
                coordinator->toggleKeepTarrowOpen();
            }
        };
        actions.hide = [box] {
            if (AppCoordinator* coordinator = box->coordinator()) {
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
        content.expanded = std::make_unique<ModuleRouterExpandedView>(moduleHost, appState, std::move(actions),
                                                                      frameClock, clock, screens, displayIdentities);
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
