#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// Why a stored answer ended before its end: the provider cut it off at its length limit, or
// stopped it with a filter or a refusal. An answer that ended as it should has none.
enum class OrvaneFinishReason { length, contentFilter };

template <>
struct EnumCases<OrvaneFinishReason> {
    static constexpr std::array values{OrvaneFinishReason::length, OrvaneFinishReason::contentFilter};
};

constexpr std::string_view rawValue(OrvaneFinishReason reason)
{
    switch (reason) {
    case OrvaneFinishReason::length: return "length";
    case OrvaneFinishReason::contentFilter: return "contentFilter";
    }
    return {};
}
