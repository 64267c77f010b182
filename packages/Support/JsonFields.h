#pragma once

#include "Support/Date.h"
#include "Support/RawValue.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Strict readers of JSON members. A required member that is missing, null or of
// another JSON type throws JsonDecodingError naming the key; an optional member may
// be missing or null, and otherwise must have the right type. Unknown members are
// never looked at.

nlohmann::json parseJson(std::string_view text);

// The member of an object when it is present and not null, otherwise null.
const nlohmann::json* nonNullJsonMember(const nlohmann::json& object, std::string_view key);

const nlohmann::json& requireJsonObject(const nlohmann::json& value, std::string_view what);
const nlohmann::json& requiredJsonObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requiredJsonArray(const nlohmann::json& object, std::string_view key);
std::string requiredJsonString(const nlohmann::json& object, std::string_view key);
std::optional<std::string> optionalJsonString(const nlohmann::json& object, std::string_view key);
double requiredJsonNumber(const nlohmann::json& object, std::string_view key);
// Whole numbers only; a number written with a zero fraction ("1.0") counts as whole.
std::int64_t requiredJsonInteger(const nlohmann::json& object, std::string_view key);
// Milliseconds since 1970, any JSON number.
Date requiredJsonMillisecondsDate(const nlohmann::json& object, std::string_view key);

[[noreturn]] void throwUnknownRawValue(std::string_view raw, std::string_view key);

// A string member holding one of the raw values of enumeration E (see RawValue.h).
template <typename E>
E requiredJsonRawValue(const nlohmann::json& object, std::string_view key)
{
    const std::string raw = requiredJsonString(object, key);
    if (auto value = fromRawValue<E>(raw)) {
        return *value;
    }
    throwUnknownRawValue(raw, key);
}
