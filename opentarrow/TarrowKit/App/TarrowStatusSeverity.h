/*
 * Maps each banner severity to a raw string and to a glyph name, both usable at compile time. A
 * new severity has to be added to the case list and to both switches, since none of them is
 * derived from the enum.
 */
#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// How the status banner marks its message.
enum class TarrowStatusSeverity { error, warning, info, success };

template <>
struct EnumCases<TarrowStatusSeverity> {
    static constexpr std::array values{TarrowStatusSeverity::error, TarrowStatusSeverity::warning,
                                       TarrowStatusSeverity::info, TarrowStatusSeverity::success};
};

constexpr std::string_view rawValue(TarrowStatusSeverity severity)
{
    // With no default label, compilers can warn when an enumerator is left out.
    switch (severity) {
    case TarrowStatusSeverity::error: return "error";
    case TarrowStatusSeverity::warning: return "warning";
    case TarrowStatusSeverity::info: return "info";
    case TarrowStatusSeverity::success: return "success";
    }
    // Reached only by a value outside the four enumerators, such as one made by a cast; the result
    // is then an empty view.
    return {};
}

// The symbol name of the banner's glyph (drawn by TarrowSymbolImage).
constexpr std::string_view systemImage(TarrowStatusSeverity severity)
{
    switch (severity) {
    case TarrowStatusSeverity::error: return "exclamationmark.circle.fill";
    case TarrowStatusSeverity::warning: return "exclamationmark.triangle.fill";
    case TarrowStatusSeverity::info: return "info.circle.fill";
    case TarrowStatusSeverity::success: return "checkmark.circle.fill";
    }
    // Empty for a value outside the enumerators, as in rawValue().
    return {};
}
