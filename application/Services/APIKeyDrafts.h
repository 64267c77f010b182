#pragma once

#include "Domain/AIProvider.h"
#include "Support/Published.h"
#include "Support/UnicodeText.h"

#include <map>
#include <string>

// The API-key text typed in the key fields and not yet saved, per provider. Main thread only.
class APIKeyDrafts {
public:
    Published<std::map<AIProvider, std::string>> texts;

    // The provider's draft as typed; empty without one.
    std::string text(AIProvider provider) const
    {
        const auto found = texts().find(provider);
        return found == texts().end() ? std::string() : found->second;
    }

    // Whether the provider's draft holds more than white space.
    bool hasNonBlankText(AIProvider provider) const { return !trimmingWhitespaceAndNewlines(text(provider)).empty(); }

    void set(AIProvider provider, std::string text)
    {
        auto drafts = texts();
        drafts.insert_or_assign(provider, std::move(text));
        texts = std::move(drafts);
    }

    // Empties the provider's draft unless it changed from `typed` meanwhile: text typed
    // while the keyring answered is a new draft, and stays.
    void clearIfUnchanged(AIProvider provider, const std::string& typed)
    {
        if (text(provider) == typed) {
            set(provider, std::string());
        }
    }

    void discardAll() { texts = std::map<AIProvider, std::string>{}; }
};
