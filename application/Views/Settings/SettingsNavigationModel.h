#pragma once

#include "Views/Settings/SettingsCategory.h"
#include "Views/Settings/SettingsRoute.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// Where the settings window is and how it got there: the selected category, at most one detail
// page over it, and a browser-like Back and Forward history of such places. Every step the
// person takes (a category chosen, a link followed) is one history entry; going to the place
// already shown records nothing. Nothing here is persisted.
class SettingsNavigationModel {
public:
    using Location = std::variant<SettingsCategory, SettingsRoute>;

    // The category of a detail page: AI for a connection, Plugins for a plug-in.
    static SettingsCategory parentCategory(const SettingsRoute& route);
    // The categories whose search text holds the trimmed query in one piece, ignoring case;
    // all seven for an empty query.
    static std::vector<SettingsCategory> filteredCategories(const QString& searchText);

    SettingsCategory selectedCategory() const { return selectedCategory_; }
    const std::optional<SettingsRoute>& detail() const { return detail_; }
    Location currentLocation() const;
    const std::vector<Location>& backHistory() const { return backHistory_; }
    const std::vector<Location>& forwardHistory() const { return forwardHistory_; }

    void navigate(const Location& target);
    void goBack();
    void goForward();
    // The sidebar's selection written by the person; a deselection is ignored.
    void selectInSidebar(std::optional<SettingsCategory> category);
    // The detail stack written by the person: longer or replaced is a step forward, shorter
    // is Back.
    void setDetailPath(const std::vector<SettingsRoute>& path);

private:
    void apply(const Location& location);

    SettingsCategory selectedCategory_ = SettingsCategory::general;
    std::optional<SettingsRoute> detail_;
    std::vector<Location> backHistory_;
    std::vector<Location> forwardHistory_;
};
