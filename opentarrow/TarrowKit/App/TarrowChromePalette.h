/*
 * Gives the chrome palette choices a listable set of values and a text form. A value added to the
 * enum needs an entry in both the array and the switch.
 */
#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// Light or dark chrome, or the desktop's colour scheme.
enum class TarrowChromePalette { followSystem, dark, light };

template <>
struct EnumCases<TarrowChromePalette> {
    static constexpr std::array values{TarrowChromePalette::followSystem, TarrowChromePalette::dark,
                                       TarrowChromePalette::light};
};

constexpr std::string_view rawValue(TarrowChromePalette palette)
{
    switch (palette) {
    case TarrowChromePalette::followSystem: return "followSystem";
    case TarrowChromePalette::dark: return "dark";
    case TarrowChromePalette::light: return "light";
    }
    // Reached only by a value outside the enumerators.
    return {};
}
