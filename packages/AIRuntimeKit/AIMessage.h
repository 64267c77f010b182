#pragma once

#include "AIRuntimeKit/AIContentPart.h"
#include "Support/RawValue.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One message of a conversation: who speaks, and what they say, part by part.
struct AIMessage {
    enum class Role { system, user, assistant, tool };

    Role role;
    std::vector<AIContentPart> content;

    // A message whose content is exactly one text part, an empty text included.
    static AIMessage text(Role role, std::string text)
    {
        return AIMessage{role, {AIContentPart{AIContentPart::Text{std::move(text)}}}};
    }

    bool operator==(const AIMessage&) const = default;
};

template <>
struct EnumCases<AIMessage::Role> {
    static constexpr std::array values{AIMessage::Role::system, AIMessage::Role::user, AIMessage::Role::assistant,
                                       AIMessage::Role::tool};
};

constexpr std::string_view rawValue(AIMessage::Role role)
{
    switch (role) {
    case AIMessage::Role::system: return "system";
    case AIMessage::Role::user: return "user";
    case AIMessage::Role::assistant: return "assistant";
    case AIMessage::Role::tool: return "tool";
    }
    return {};
}
