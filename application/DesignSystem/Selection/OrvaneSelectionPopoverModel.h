#pragma once

#include "DesignSystem/Selection/OrvaneSelectionFilter.h"
#include "DesignSystem/Selection/OrvaneSelectionKey.h"
#include "DesignSystem/Selection/OrvaneSelectionSection.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a selection popover decides, without a display: the query, the highlighted row the
// arrow keys move and Return chooses, the row to scroll to, and the list's height. The filtered
// sections are computed anew on every read; nothing is cached. A new model starts with an empty
// query and nothing highlighted; `appear()` highlights the selected item, or the first.
template <class Value>
class OrvaneSelectionPopoverModel {
public:
    using Section = OrvaneSelectionSection<Value>;
    using Item = OrvaneSelectionItem<Value>;

    // Row heights of the list: the height formula and the painted rows agree on them.
    static constexpr int rowHeight = 34;
    static constexpr int headerHeight = 25;
    static constexpr int dividerHeight = 13;
    static constexpr int verticalPadding = 8;
    static constexpr int minimumListHeight = 76;
    static constexpr int maximumListHeight = 360;

    // What a key press does: whether it was handled (else the window's other key handling gets
    // it), the value to choose, and whether the person asked to close.
    struct KeyResponse {
        bool handled = false;
        std::optional<Value> chosen;
        bool dismisses = false;
    };

    OrvaneSelectionPopoverModel(std::vector<Section> sections, Value selectedValue)
        : sections_(std::move(sections)), selectedValue_(std::move(selectedValue))
    {
    }

    const std::vector<Section>& sections() const { return sections_; }
    const Value& selectedValue() const { return selectedValue_; }
    const std::string& query() const { return query_; }
    const std::optional<Value>& highlightedValue() const { return highlightedValue_; }
    const std::optional<Value>& keyboardScrollTarget() const { return keyboardScrollTarget_; }

    std::vector<Section> filteredSections() const { return OrvaneSelectionFilter::sections(sections_, query_); }

    std::vector<Item> visibleItems() const { return itemsOf(filteredSections()); }

    bool isSelected(const Value& value) const { return value == selectedValue_; }
    bool isHighlighted(const Value& value) const { return highlightedValue_ && *highlightedValue_ == value; }

    int listHeight() const { return listHeight(filteredSections()); }

    static int listHeight(const std::vector<Section>& shown)
    {
        int items = 0;
        int titled = 0;
        for (const auto& section : shown) {
            items += static_cast<int>(section.items.size());
            titled += section.title ? 1 : 0;
        }
        const int dividers = std::max(static_cast<int>(shown.size()) - 1, 0);
        const int height = rowHeight * items + headerHeight * titled + dividerHeight * dividers + 2 * verticalPadding;
        return std::clamp(height, minimumListHeight, maximumListHeight);
    }

    // Each time the content comes on screen: the selected item when it is shown, else the first.
    void appear()
    {
        const auto visible = visibleItems();
        highlightedValue_ = preferredValue(visible);
    }

    // A changed query keeps a highlight that is still shown; otherwise the selected item, else
    // the first, is highlighted and the scroll target is dropped.
    void setQuery(std::string query)
    {
        query_ = std::move(query);
        const auto visible = visibleItems();
        if (visible.empty()) {
            highlightedValue_.reset();
            keyboardScrollTarget_.reset();
            return;
        }
        if (highlightedValue_ && contains(visible, *highlightedValue_)) {
            return;
        }
        highlightedValue_ = preferredValue(visible);
        keyboardScrollTarget_.reset();
    }

    // The pointer entered the row of `value`; hovering never scrolls.
    void hover(const Value& value) { highlightedValue_ = value; }

    // Moves the highlight by +1 or -1 through the shown items, wrapping at both ends, and makes
    // the new row the scroll target.
    void moveHighlight(int offset)
    {
        const auto visible = visibleItems();
        if (visible.empty()) {
            return;
        }
        const int count = static_cast<int>(visible.size());
        int current = offset > 0 ? -1 : 0;
        if (highlightedValue_) {
            const auto found = std::find_if(visible.begin(), visible.end(),
                                            [&](const Item& item) { return item.value == *highlightedValue_; });
            if (found != visible.end()) {
                current = static_cast<int>(found - visible.begin());
            }
        }
        const int next = ((current + offset) % count + count) % count;
        highlightedValue_ = visible[static_cast<std::size_t>(next)].value;
        keyboardScrollTarget_ = highlightedValue_;
    }

    KeyResponse press(OrvaneSelectionKey key)
    {
        switch (key) {
        case OrvaneSelectionKey::down: moveHighlight(1); return {.handled = true};
        case OrvaneSelectionKey::up: moveHighlight(-1); return {.handled = true};
        case OrvaneSelectionKey::return_:
            if (highlightedValue_) {
                return {.handled = true, .chosen = highlightedValue_};
            }
            return {};
        case OrvaneSelectionKey::escape: return {.handled = true, .dismisses = true};
        }
        return {};
    }

    static std::vector<Item> itemsOf(const std::vector<Section>& shown)
    {
        std::vector<Item> items;
        for (const auto& section : shown) {
            items.insert(items.end(), section.items.begin(), section.items.end());
        }
        return items;
    }

private:
    static bool contains(const std::vector<Item>& items, const Value& value)
    {
        return std::any_of(items.begin(), items.end(), [&](const Item& item) { return item.value == value; });
    }

    std::optional<Value> preferredValue(const std::vector<Item>& visible) const
    {
        if (contains(visible, selectedValue_)) {
            return selectedValue_;
        }
        if (visible.empty()) {
            return std::nullopt;
        }
        return visible.front().value;
    }

    std::vector<Section> sections_;
    Value selectedValue_;
    std::string query_;
    std::optional<Value> highlightedValue_;
    std::optional<Value> keyboardScrollTarget_;
};
