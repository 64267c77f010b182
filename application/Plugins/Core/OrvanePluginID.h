#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// The plug-ins, in the order every list of them keeps.
enum class OrvanePluginID { notion, obsidian };

template <>
struct EnumCases<OrvanePluginID> {
    static constexpr std::array values{OrvanePluginID::notion, OrvanePluginID::obsidian};
};

constexpr std::string_view rawValue(OrvanePluginID id)
{
    switch (id) {
    case OrvanePluginID::notion: return "notion";
    case OrvanePluginID::obsidian: return "obsidian";
    }
    return {};
}
