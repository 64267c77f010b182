#pragma once

#include "Support/RawValue.h"

#include <QColor>

#include <array>
#include <string_view>

// The accent colours the person picks from, in the order every picker lists them. `system`
// follows the desktop's accent; the others are fixed sRGB colours.
enum class TarrowAccentPreset { system, red, orange, lime, green, teal, cyan, blue, violet, rose };

template <>
struct EnumCases<TarrowAccentPreset> {
    static constexpr std::array values{
        TarrowAccentPreset::system, TarrowAccentPreset::red,  TarrowAccentPreset::orange, TarrowAccentPreset::lime,
        TarrowAccentPreset::green,  TarrowAccentPreset::teal, TarrowAccentPreset::cyan,   TarrowAccentPreset::blue,
        TarrowAccentPreset::violet, TarrowAccentPreset::rose};
};

constexpr std::string_view rawValue(TarrowAccentPreset preset)
{
    switch (preset) {
    case TarrowAccentPreset::system: return "system";
    case TarrowAccentPreset::red: return "red";
    case TarrowAccentPreset::orange: return "orange";
    case TarrowAccentPreset::lime: return "lime";
    case TarrowAccentPreset::green: return "green";
    case TarrowAccentPreset::teal: return "teal";
    case TarrowAccentPreset::cyan: return "cyan";
    case TarrowAccentPreset::blue: return "blue";
    case TarrowAccentPreset::violet: return "violet";
    case TarrowAccentPreset::rose: return "rose";
    }
    return {};
}

// The name pickers show ("orange" is "Amber").
std::string_view displayName(TarrowAccentPreset preset);
// `fallbackSystem` unchanged for `system`; the preset's own colour (opacity 1) otherwise.
QColor color(TarrowAccentPreset preset, const QColor& fallbackSystem);
