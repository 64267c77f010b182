#include "ChatGPTAuthKit/ChatGPTTokenClientError.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {

// "error" as text, else "error"."code", else the top-level "code".
std::optional<std::string> errorCode(const std::string& body)
{
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    if (const auto error = json.find("error"); error != json.end()) {
        if (error->is_string()) {
            return error->get<std::string>();
        }
        if (error->is_object()) {
            if (const auto code = error->find("code"); code != error->end() && code->is_string()) {
                return code->get<std::string>();
            }
        }
    }
    if (const auto code = json.find("code"); code != json.end() && code->is_string()) {
        return code->get<std::string>();
    }
    return std::nullopt;
}

std::string lowercasedASCII(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

std::string ChatGPTTokenClientError::describe(const Reason& reason)
{
    if (const auto* server = std::get_if<Server>(&reason)) {
        return "ChatGPT sign-in failed with HTTP status " + std::to_string(server->status) + ".";
    }
    return "ChatGPT returned an invalid token response.";
}

bool ChatGPTTokenClientError::isPermanentRefreshFailure() const
{
    const auto* server = std::get_if<Server>(&reason_);
    if (!server) {
        return false;
    }
    if (server->status == 401) {
        return true;
    }
    const auto code = errorCode(server->body);
    if (!code) {
        return false;
    }
    const std::string lowered = lowercasedASCII(*code);
    return lowered == "refresh_token_expired" || lowered == "refresh_token_reused"
           || lowered == "refresh_token_invalidated";
}
