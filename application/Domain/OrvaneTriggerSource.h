#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// What started a generation. The raw values are the ones usage events report.
enum class OrvaneTriggerSource { doubleCopy, manual };

template <>
struct EnumCases<OrvaneTriggerSource> {
    static constexpr std::array values{OrvaneTriggerSource::doubleCopy, OrvaneTriggerSource::manual};
};

constexpr std::string_view rawValue(OrvaneTriggerSource trigger)
{
    switch (trigger) {
    case OrvaneTriggerSource::doubleCopy: return "double_copy";
    case OrvaneTriggerSource::manual: return "manual";
    }
    return {};
}
