#pragma once

#include "AIRuntimeKit/AIFinishReason.h"

#include <optional>
#include <string>

// What a model reports when its answer is complete.
struct AIModelCompletion {
    std::optional<AIFinishReason> finishReason;
    std::optional<std::string> responseIdentifier;

    bool operator==(const AIModelCompletion&) const = default;
};
