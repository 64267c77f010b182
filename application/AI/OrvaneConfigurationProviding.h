#pragma once

#include "Domain/AIProvider.h"

#include <qcoro/qcorotask.h>

#include <string>

// Where the model factory reads the saved API keys.
class OrvaneConfigurationProviding {
public:
    virtual ~OrvaneConfigurationProviding() = default;

    // The provider's saved API key without surrounding white space and newlines.
    // Throws AIProviderError::authenticationRequired naming the provider's display name
    // when no key, or a blank one, is saved; a failing keyring read throws its own error.
    // The keyring may take its time: the read is awaited, never waited for.
    virtual QCoro::Task<std::string> savedToken(AIProvider provider) const = 0;
};
