#pragma once

#include "Domain/AIProvider.h"
#include "Support/Published.h"

#include <map>
#include <string>

// The API-key text typed in the key fields and not yet saved, per provider. Main thread only.
class APIKeyDrafts {
public:
    Published<std::map<AIProvider, std::string>> texts;

    // The provider's draft as typed; empty without one.
    std::string text(AIProvider provider) const;
    // Whether the provider's draft holds more than white space.
    bool hasNonBlankText(AIProvider provider) const;
    void set(AIProvider provider, std::string text);
    // Empties the provider's draft unless it changed from `typed` meanwhile: text typed
    // while the keyring answered is a new draft, and stays.
    void clearIfUnchanged(AIProvider provider, const std::string& typed);
    void discardAll();
};
