#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// What the panel's surface is made of: opaque, a blurred desktop material, or glass.
enum class TarrowSurfaceStyle { solid, translucent, liquidGlass };

template <>
struct EnumCases<TarrowSurfaceStyle> {
    static constexpr std::array values{TarrowSurfaceStyle::solid, TarrowSurfaceStyle::translucent,
                                       TarrowSurfaceStyle::liquidGlass};
};

constexpr std::string_view rawValue(TarrowSurfaceStyle style)
{
    switch (style) {
    case TarrowSurfaceStyle::solid: return "solid";
    case TarrowSurfaceStyle::translucent: return "translucent";
    case TarrowSurfaceStyle::liquidGlass: return "liquidGlass";
    }
    return {};
}
