/*
 * Tests a credential for expiry and converts it to and from JSON. toJson and fromJson have to
 * agree on the member names and on the date scale, which is seconds since the reference date,
 * whereas isExpired compares seconds since 1970.
 */
#include "ChatGPTAuthKit/ChatGPTOAuthCredential.h"

#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Seconds since the reference date: an integer when whole, else with its fraction.
nlohmann::json referenceDateSecondsJson(Date date)
{
    const double seconds = date.secondsSinceReferenceDate();
    constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
    // Within 2^53 a whole double converts to an integer without loss, so 12.0 is written as 12 and
    // 12.5 stays 12.5. The limit also keeps the cast in range; larger values stay doubles.
    if (std::trunc(seconds) == seconds && std::fabs(seconds) <= exactIntegerLimit) {
        return static_cast<std::int64_t>(seconds);
    }
    return seconds;
}

} // namespace

bool ChatGPTOAuthCredential::isExpired(Date asOf, double safetyMargin) const
{
    // With an expiry of 1000 and a margin of 60, the credential counts as expired from 940 on.
    return asOf.secondsSince1970 >= expiresAt.secondsSince1970 - safetyMargin;
}

nlohmann::json ChatGPTOAuthCredential::toJson() const
{
    nlohmann::json json = {
        {"accessToken", accessToken},
        {"refreshToken", refreshToken},
        {"expiresAt", referenceDateSecondsJson(expiresAt)},
        {"accountId", accountId},
    };
    if (idToken) {
        json["idToken"] = *idToken;
    }
    if (email) {
        json["email"] = *email;
    }
    if (planType) {
        json["planType"] = *planType;
    }
    return json;
}

ChatGPTOAuthCredential ChatGPTOAuthCredential::fromJson(const nlohmann::json& json)
{
    requireJsonObject(json, "the ChatGPT credential");
    return ChatGPTOAuthCredential{
        .idToken = optionalJsonString(json, "idToken"),
        .accessToken = requiredJsonString(json, "accessToken"),
        .refreshToken = requiredJsonString(json, "refreshToken"),
        .expiresAt = Date::fromSecondsSinceReferenceDate(requiredJsonNumber(json, "expiresAt")),
        .accountId = requiredJsonString(json, "accountId"),
        .email = optionalJsonString(json, "email"),
        .planType = optionalJsonString(json, "planType"),
    };
}
