/*
 * Answers the panel's questions about page, breadcrumb and changes without drawing. The static
 * functions work from their arguments alone, while update and noteBreadcrumbWritten share last_,
 * the snapshot that the next comparison uses.
 */
#include "Views/OrvaneRootViewModel.h"

// The order of tests sets the priority: history wins over a preparing phase, which wins over a
// selected item.
OrvaneRootViewModel::Page OrvaneRootViewModel::page(OrvaneRoute route, const OrvaneTriggerPhase& triggerPhase,
                                                    bool hasSelectedItem)
{
    if (route == OrvaneRoute::history) {
        return Page::history;
    }
    if (preparingAction(triggerPhase)) {
        return Page::preparing;
    }
    return hasSelectedItem ? Page::detail : Page::empty;
}

std::optional<OrvaneAction> OrvaneRootViewModel::preparingAction(const OrvaneTriggerPhase& triggerPhase)
{
    if (const auto* preparing = std::get_if<OrvaneTriggerPhase::Preparing>(&triggerPhase.value)) {
        return preparing->action;
    }
    return std::nullopt;
}

std::optional<std::string> OrvaneRootViewModel::breadcrumb(OrvaneRoute route,
                                                           const std::optional<OrvaneHistoryItem>& selectedItem)
{
    if (route == OrvaneRoute::history) {
        return std::nullopt;
    }
    if (!selectedItem || !selectedItem->metadata().sourceApplication) {
        return std::string("Result");
    }
    return selectedItem->metadata().sourceApplication->displayName();
}

// breadcrumb() gives a text for the detail route, so a missing one there means it was cleared.
bool OrvaneRootViewModel::returnsToHistory(const std::optional<std::string>& breadcrumb, OrvaneRoute route,
                                           bool isHomeView)
{
    return !breadcrumb && route == OrvaneRoute::detail && isHomeView;
}

OrvaneRootViewModel::Changes OrvaneRootViewModel::update(const Watched& now)
{
    Changes changes;
    if (last_) {
        changes.route = now.route != last_->route;
        changes.selectedItemID = now.selectedItemID != last_->selectedItemID;
        changes.breadcrumb = now.breadcrumb != last_->breadcrumb;
    }
    // Replaced on each call, so a value that changes and returns between two calls goes
    // unreported.
    last_ = now;
    return changes;
}

// Without this, writing "Result" over an empty breadcrumb would show up as a change in the next
// update. Before the first update there is no snapshot to adjust.
void OrvaneRootViewModel::noteBreadcrumbWritten(std::optional<std::string> breadcrumb)
{
    if (last_) {
        last_->breadcrumb = std::move(breadcrumb);
    }
}
