/*
 * Reads typed members out of parsed JSON and turns each mismatch into a JsonDecodingError. The
 * typed readers first fetch the member through one of two lookups, which treat null like a missing
 * member: one returns a null pointer, the other throws. They then check the JSON type before
 * converting, so nlohmann's own conversion errors do not arise. Returned references and pointers
 * point into the caller's document, which must outlive them.
 */
#include "Support/JsonFields.h"

#include "Support/JsonDecodingError.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

const nlohmann::json* member(const nlohmann::json& object, std::string_view key)
{
    // In nlohmann, find on a value that is not an object gives end(), so such a value reads as
    // having no members.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

const nlohmann::json& requiredMember(const nlohmann::json& object, std::string_view key)
{
    if (const auto* value = member(object, key)) {
        return *value;
    }
    throw JsonDecodingError("Missing value for key \"" + std::string(key) + "\".");
}

[[noreturn]] void throwTypeMismatch(std::string_view key, std::string_view expected)
{
    throw JsonDecodingError("Expected " + std::string(expected) + " for key \"" + std::string(key) + "\".");
}

} // namespace

nlohmann::json parseJson(std::string_view text)
{
    try {
        // Parser exceptions are translated here, so callers handle one error type for bad syntax
        // and wrong shape alike.
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw JsonDecodingError(std::string("The data is not valid JSON: ") + error.what());
    }
}

const nlohmann::json* nonNullJsonMember(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

const nlohmann::json& requireJsonObject(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_object()) {
        throw JsonDecodingError("Expected an object for " + std::string(what) + ".");
    }
    return value;
}

const nlohmann::json& requiredJsonObject(const nlohmann::json& object, std::string_view key)
{
    const auto& value = requiredMember(object, key);
    if (!value.is_object()) {
        throwTypeMismatch(key, "an object");
    }
    return value;
}

const nlohmann::json& requiredJsonArray(const nlohmann::json& object, std::string_view key)
{
    const auto& value = requiredMember(object, key);
    if (!value.is_array()) {
        throwTypeMismatch(key, "an array");
    }
    return value;
}

std::string requiredJsonString(const nlohmann::json& object, std::string_view key)
{
    const auto& value = requiredMember(object, key);
    if (!value.is_string()) {
        throwTypeMismatch(key, "a string");
    }
    return value.get<std::string>();
}

std::optional<std::string> optionalJsonString(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throwTypeMismatch(key, "a string");
    }
    return value->get<std::string>();
}

double requiredJsonNumber(const nlohmann::json& object, std::string_view key)
{
    const auto& value = requiredMember(object, key);
    if (!value.is_number()) {
        throwTypeMismatch(key, "a number");
    }
    // Integers are accepted too, but above 2^53 the conversion to double may round them.
    return value.get<double>();
}

std::int64_t requiredJsonInteger(const nlohmann::json& object, std::string_view key)
{
    const auto& value = requiredMember(object, key);
    if (value.is_number_integer()) {
        // nlohmann keeps non-negative parsed integers as unsigned 64-bit. Without this check
        // 9223372036854775808, one past the signed maximum, would come out negative.
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            throwTypeMismatch(key, "an integer");
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 1.0 gives 1, while 1.5 fails the trunc test. The bound lies just below 2^63 (about
        // 9.22e18), so the cast cannot overflow; it also rejects infinity, and NaN fails the
        // equality.
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18) {
            return static_cast<std::int64_t>(number);
        }
    }
    // Reached by fractions, floats out of range and values that are not numbers.
    throwTypeMismatch(key, "an integer");
}

Date requiredJsonMillisecondsDate(const nlohmann::json& object, std::string_view key)
{
    return Date::fromMillisecondsSince1970(requiredJsonNumber(object, key));
}

// Kept out of line so that the requiredJsonRawValue template can throw without its header
// including the error type.
void throwUnknownRawValue(std::string_view raw, std::string_view key)
{
    throw JsonDecodingError("Unknown value \"" + std::string(raw) + "\" for key \"" + std::string(key) + "\".");
}
