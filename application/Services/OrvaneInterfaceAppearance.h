/*
 * Gives the appearance enumeration its list of values and its raw strings, so a new appearance
 * needs an entry in both.
 */
#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// The settings window's appearance: follow the desktop, or force light or dark.
enum class OrvaneInterfaceAppearance { system, light, dark };

template <>
struct EnumCases<OrvaneInterfaceAppearance> {
    static constexpr std::array values{OrvaneInterfaceAppearance::system, OrvaneInterfaceAppearance::light,
                                       OrvaneInterfaceAppearance::dark};
};

constexpr std::string_view rawValue(OrvaneInterfaceAppearance appearance)
{
    switch (appearance) {
    case OrvaneInterfaceAppearance::system: return "system";
    case OrvaneInterfaceAppearance::light: return "light";
    case OrvaneInterfaceAppearance::dark: return "dark";
    }
    // Only a value outside the three enumerators gets here, and it yields an empty view.
    return {};
}
