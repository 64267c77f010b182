#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One model offered to the signed-in ChatGPT account.
struct ChatGPTModel {
    // The identifier sent in requests and stored as the chosen model.
    std::string slug;
    std::string displayName;
    // As the server gave it (trimmed, capitals kept), or empty when it gave none.
    std::string visibility;
    // Lower values come first.
    std::int64_t priority = 0;

    const std::string& id() const { return slug; }

    // The built-in list offered until the account's own list has been loaded.
    static const std::vector<ChatGPTModel>& fallbackModels();

    bool operator==(const ChatGPTModel&) const = default;
};
