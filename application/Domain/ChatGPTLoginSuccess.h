#pragma once

#include "Domain/ChatGPTLoginSource.h"
#include "Support/Uuid.h"

#include <optional>
#include <string>

// One completed ChatGPT sign-in. Every sign-in gets a fresh id, so two sign-ins into the
// same account are told apart.
struct ChatGPTLoginSuccess {
    Uuid id;
    ChatGPTLoginSource source = ChatGPTLoginSource::onboarding;
    std::optional<std::string> email;
    std::optional<std::string> planType;

    bool operator==(const ChatGPTLoginSuccess&) const = default;
};
