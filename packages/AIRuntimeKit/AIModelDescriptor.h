#pragma once

#include "AIRuntimeKit/AIModelCapabilities.h"

#include <string>

// How a model presents itself.
struct AIModelDescriptor {
    // The provider's name as the user knows it; every error about this model names it.
    std::string displayName;
    std::string providerIdentifier;
    // Sent unchanged in the provider request.
    std::string modelIdentifier;
    // What the model accepts; single-turn validation checks requests against it.
    AIModelCapabilities capabilities;

    bool operator==(const AIModelDescriptor&) const = default;
};
