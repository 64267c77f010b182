#include "ChatGPTAuthKit/ChatGPTTokenRefreshResponse.h"
#include "ChatGPTAuthKit/ChatGPTTokenResponse.h"
#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<double> optionalNumber(const nlohmann::json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_number()) {
        throw JsonDecodingError("Expected a number for key \"" + std::string(key) + "\".");
    }
    return found->get<double>();
}

} // namespace

ChatGPTTokenResponse ChatGPTTokenResponse::fromJson(const nlohmann::json& json)
{
    requireJsonObject(json, "the token response");
    return ChatGPTTokenResponse{
        .idToken = requiredJsonString(json, "id_token"),
        .accessToken = requiredJsonString(json, "access_token"),
        .refreshToken = requiredJsonString(json, "refresh_token"),
        .expiresIn = optionalNumber(json, "expires_in"),
    };
}

ChatGPTTokenRefreshResponse ChatGPTTokenRefreshResponse::fromJson(const nlohmann::json& json)
{
    requireJsonObject(json, "the token refresh response");
    return ChatGPTTokenRefreshResponse{
        .idToken = optionalJsonString(json, "id_token"),
        .accessToken = optionalJsonString(json, "access_token"),
        .refreshToken = optionalJsonString(json, "refresh_token"),
        .expiresIn = optionalNumber(json, "expires_in"),
    };
}
