#pragma once

#include "Support/UserDefaultsValue.h"

#include <string>
#include <utility>

// A stored value of raw bytes, as the preference documents are kept.
inline UserDefaultsValue dataValue(std::string bytes)
{
    return UserDefaultsValue{UserDefaultsValue::Data{std::move(bytes)}};
}
