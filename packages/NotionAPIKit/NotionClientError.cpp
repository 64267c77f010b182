#include "NotionAPIKit/NotionClientError.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {

// The string member "message" of a body that is a JSON object.
std::optional<std::string> notionMessage(const std::string& body)
{
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto message = json.find("message");
    if (message == json.end() || !message->is_string()) {
        return std::nullopt;
    }
    return message->get<std::string>();
}

} // namespace

std::string NotionClientError::describe(const Reason& reason)
{
    if (const auto* server = std::get_if<Server>(&reason)) {
        if (auto message = notionMessage(server->body)) {
            return "Notion: " + *message;
        }
        return "Notion request failed (HTTP " + std::to_string(server->status) + ").";
    }
    return "Notion returned an unexpected response.";
}
