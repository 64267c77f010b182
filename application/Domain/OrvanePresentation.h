#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// Which form of the panel shows a result.
enum class OrvanePresentation { notch, floating };

template <>
struct EnumCases<OrvanePresentation> {
    static constexpr std::array values{OrvanePresentation::notch, OrvanePresentation::floating};
};

constexpr std::string_view rawValue(OrvanePresentation presentation)
{
    switch (presentation) {
    case OrvanePresentation::notch: return "notch";
    case OrvanePresentation::floating: return "floating";
    }
    return {};
}
