#include "Views/Updates/AppUpdatePrompt.h"

#include "Services/Updates/AppUpdateController.h"

AppUpdatePrompt AppUpdatePrompt::of(const std::optional<AppUpdate>& update, AppUpdatePresentationState state)
{
    if (!update) {
        return {};
    }
    return AppUpdatePrompt{
        .shelfVersion = update->version,
        .isShelfPresented = state == AppUpdatePresentationState::shelf,
        .reminderVersion =
            state == AppUpdatePresentationState::reminder ? std::optional(update->version) : std::nullopt,
    };
}

AppUpdatePrompt AppUpdatePrompt::of(const AppUpdateController& updates)
{
    return of(updates.availableUpdate(), updates.presentationState());
}

void AppUpdatePrompt::remindLater(AppUpdateController& updates)
{
    const std::optional<AppUpdate> update = updates.availableUpdate();
    if (!update) {
        return;
    }
    updates.dismissalStore().dismiss(*update);
    updates.presentationState = AppUpdatePresentationState::reminder;
}
