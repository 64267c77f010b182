#pragma once

#include "DesignSystem/Selection/OrvaneSelectionSection.h"
#include "Support/UnicodeText.h"

#include <string>
#include <string_view>
#include <vector>

// Narrows sections to the items a typed query matches. The query is split at whitespace into
// tokens; an item stays when every token is found, in any order and place, in its title and
// search terms joined by spaces (ignoring case and accents). Sections left empty are dropped;
// an empty or blank query returns the input unchanged.
class OrvaneSelectionFilter {
public:
    OrvaneSelectionFilter() = delete;

    template <class Value>
    static std::vector<OrvaneSelectionSection<Value>>
    sections(const std::vector<OrvaneSelectionSection<Value>>& sections, std::string_view query)
    {
        auto tokens = splittingAtWhitespaceAndNewlines(query);
        if (tokens.empty()) {
            return sections;
        }
        for (auto& token : tokens) {
            token = foldedForSearch(token);
        }
        std::vector<OrvaneSelectionSection<Value>> kept;
        for (const auto& section : sections) {
            OrvaneSelectionSection<Value> narrowed{section.id, section.title, section.tint, {}};
            for (const auto& item : section.items) {
                if (matches(item, tokens)) {
                    narrowed.items.push_back(item);
                }
            }
            if (!narrowed.items.empty()) {
                kept.push_back(std::move(narrowed));
            }
        }
        return kept;
    }

private:
    // Whether every folded token is in the item's searchable text, folded once.
    template <class Value>
    static bool matches(const OrvaneSelectionItem<Value>& item, const std::vector<std::string>& foldedTokens)
    {
        std::string searchable = item.title;
        for (const auto& term : item.searchTerms) {
            searchable += ' ';
            searchable += term;
        }
        const std::string folded = foldedForSearch(searchable);
        for (const auto& token : foldedTokens) {
            if (token.empty() || folded.find(token) == std::string::npos) {
                return false;
            }
        }
        return true;
    }
};
