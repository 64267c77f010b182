/*
 * Tracks the place shown and two stacks of places. navigate(), goBack() and goForward() update the
 * stacks first and then call apply(), which alone changes the category and detail; the sidebar and
 * detail-path setters are translated into these steps.
 */
#include "Views/Settings/SettingsNavigationModel.h"

#include "Support/UnicodeText.h"

SettingsCategory SettingsNavigationModel::parentCategory(const SettingsRoute& route)
{
    // Any route other than an AIConnection falls to plugins, including a kind added later.
    return std::holds_alternative<SettingsRoute::AIConnection>(route.value) ? SettingsCategory::ai
                                                                            : SettingsCategory::plugins;
}

std::vector<SettingsCategory> SettingsNavigationModel::filteredCategories(const QString& searchText)
{
    const QByteArray utf8 = searchText.toUtf8();
    // The trimmed view points into utf8, which must stay alive until query has copied the bytes.
    const std::string_view trimmed = trimmedOfWhitespaceAndNewlines(std::string_view(utf8.constData(), utf8.size()));
    const QString query = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    std::vector<SettingsCategory> categories;
    for (const SettingsCategory category : allCases<SettingsCategory>()) {
        const std::string_view keywords = SettingsCategoryText::searchKeywords(category);
        // Word order counts: "light dark" finds appearance, "theme dark" finds nothing.
        if (query.isEmpty()
            || QString::fromUtf8(keywords.data(), static_cast<qsizetype>(keywords.size()))
                   .contains(query, Qt::CaseInsensitive)) {
            categories.push_back(category);
        }
    }
    return categories;
}

SettingsNavigationModel::Location SettingsNavigationModel::currentLocation() const
{
    if (detail_) {
        return *detail_;
    }
    return selectedCategory_;
}

void SettingsNavigationModel::navigate(const Location& target)
{
    const Location current = currentLocation();
    if (target == current) {
        return;
    }
    backHistory_.push_back(current);
    // A new step drops the way forward: General, Actions, Back, then AI leaves General in Back and
    // nothing in Forward.
    forwardHistory_.clear();
    apply(target);
}

void SettingsNavigationModel::goBack()
{
    if (backHistory_.empty()) {
        return;
    }
    // Copied because pop_back() destroys the element; the current place is likewise saved before
    // apply() overwrites it.
    const Location target = backHistory_.back();
    backHistory_.pop_back();
    forwardHistory_.push_back(currentLocation());
    apply(target);
}

void SettingsNavigationModel::goForward()
{
    if (forwardHistory_.empty()) {
        return;
    }
    const Location target = forwardHistory_.back();
    forwardHistory_.pop_back();
    backHistory_.push_back(currentLocation());
    apply(target);
}

void SettingsNavigationModel::selectInSidebar(std::optional<SettingsCategory> category)
{
    if (category) {
        navigate(*category);
    }
}

void SettingsNavigationModel::setDetailPath(const std::vector<SettingsRoute>& path)
{
    const std::size_t currentLength = detail_ ? 1 : 0;
    // Equal lengths with a non-empty path mean that detail_ is set, so it can be dereferenced.
    if (path.size() == currentLength && (path.empty() || path.back() == *detail_)) {
        return;
    }
    if (path.size() >= currentLength && !path.empty()) {
        navigate(path.back());
    } else if (path.size() < currentLength) {
        // This returns to the previous place in history, not necessarily the parent category: a
        // plug-in page opened from General goes back to General.
        goBack();
    }
}

void SettingsNavigationModel::apply(const Location& location)
{
    if (const auto* route = std::get_if<SettingsRoute>(&location)) {
        selectedCategory_ = parentCategory(*route);
        detail_ = *route;
    } else {
        selectedCategory_ = std::get<SettingsCategory>(location);
        // Choosing a category closes the open detail page.
        detail_.reset();
    }
}
