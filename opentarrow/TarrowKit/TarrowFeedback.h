#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// A light effect played along the chrome's outline. Requests for `none` are ignored.
enum class TarrowFeedback { shimmer, none };

template <>
struct EnumCases<TarrowFeedback> {
    static constexpr std::array values{TarrowFeedback::shimmer, TarrowFeedback::none};
};

constexpr std::string_view rawValue(TarrowFeedback feedback)
{
    switch (feedback) {
    case TarrowFeedback::shimmer: return "shimmer";
    case TarrowFeedback::none: return "none";
    }
    return {};
}
