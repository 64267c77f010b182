/*
 * Lists the summary lengths and gives the text each is written as; a new enumerator needs an entry
 * in both the array and the switch.
 */
#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

enum class SummaryPromptLength { short_, long_ };

template <>
struct EnumCases<SummaryPromptLength> {
    static constexpr std::array values{SummaryPromptLength::short_, SummaryPromptLength::long_};
};

constexpr std::string_view rawValue(SummaryPromptLength length)
{
    switch (length) {
    case SummaryPromptLength::short_: return "short";
    case SummaryPromptLength::long_: return "long";
    }
    return {};
}
