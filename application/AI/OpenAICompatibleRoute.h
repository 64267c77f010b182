#pragma once

#include "OpenAICompatibleKit/OpenAICompatibleConnection.h"

#include <string>

// The model identifier and the connection of one chat-completions request.
struct OpenAICompatibleRoute {
    std::string modelIdentifier;
    OpenAICompatibleConnection connection;

    bool operator==(const OpenAICompatibleRoute&) const = default;
};
