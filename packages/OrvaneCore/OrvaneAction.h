#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// What the person asked for. Every place that walks all actions (tab strips, the
// initial action, the order of a history item's outputs) uses the order of allCases.
enum class OrvaneAction { summarize, translate };

template <>
struct EnumCases<OrvaneAction> {
    static constexpr std::array values{OrvaneAction::summarize, OrvaneAction::translate};
};

constexpr std::string_view rawValue(OrvaneAction action)
{
    switch (action) {
    case OrvaneAction::summarize: return "summarize";
    case OrvaneAction::translate: return "translate";
    }
    return {};
}
