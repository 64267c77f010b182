#pragma once

#include "OrvaneCore/SummaryPromptLength.h"
#include "Support/RawValue.h"

#include <array>
#include <string_view>

// How long a summary should be, as the person chose it.
enum class SummaryLengthPreference { short_, long_ };

template <>
struct EnumCases<SummaryLengthPreference> {
    static constexpr std::array values{SummaryLengthPreference::short_, SummaryLengthPreference::long_};
};

constexpr std::string_view rawValue(SummaryLengthPreference length)
{
    switch (length) {
    case SummaryLengthPreference::short_: return "short";
    case SummaryLengthPreference::long_: return "long";
    }
    return {};
}

// The prompt length of the same name.
constexpr SummaryPromptLength promptLength(SummaryLengthPreference length)
{
    return length == SummaryLengthPreference::long_ ? SummaryPromptLength::long_ : SummaryPromptLength::short_;
}
