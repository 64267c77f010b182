/*
 * Writes JSON text through one shared helper; key order comes from the JSON type passed in, not
 * from a setting.
 */
#include "Support/JsonStyle.h"

#include "Support/JsonEncodingError.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

template <typename Json>
std::string dump(const Json& value, int indent)
{
    try {
        // An indent of -1 puts everything on one line; strict makes invalid UTF-8 throw instead of
        // being replaced.
        return value.dump(indent, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error& error) {
        throw JsonEncodingError(std::string("The value cannot be written as JSON: ") + error.what());
    }
}

} // namespace

std::string compactSortedJson(const nlohmann::json& value)
{
    return dump(value, -1);
}

std::string prettySortedJson(const nlohmann::json& value)
{
    return dump(value, 2);
}

std::string declarationOrderJson(const nlohmann::ordered_json& value)
{
    return dump(value, -1);
}

nlohmann::json millisecondsSince1970Json(Date date)
{
    const double milliseconds = date.millisecondsSince1970();
    constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
    // 1500.0 is written as 1500, 1500.5 stays a double, as do whole values beyond the limit.
    if (std::trunc(milliseconds) == milliseconds && std::fabs(milliseconds) <= exactIntegerLimit) {
        return static_cast<std::int64_t>(milliseconds);
    }
    return milliseconds;
}
