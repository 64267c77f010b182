#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// How a save was started: a plug-in button, or automatic save after a generation.
enum class OrvanePluginInvocationSource { manual, automatic };

template <>
struct EnumCases<OrvanePluginInvocationSource> {
    static constexpr std::array values{OrvanePluginInvocationSource::manual, OrvanePluginInvocationSource::automatic};
};

constexpr std::string_view rawValue(OrvanePluginInvocationSource source)
{
    switch (source) {
    case OrvanePluginInvocationSource::manual: return "manual";
    case OrvanePluginInvocationSource::automatic: return "automatic";
    }
    return {};
}
