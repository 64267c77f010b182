/*
 * Reports that a save or a key read found no integration key, with a kind to compare by and a text
 * that the settings page can show.
 */
#pragma once

#include "Support/DescribedError.h"

// A Notion setup without an integration key.
class NotionPluginConfigurationError : public DescribedError {
public:
    enum class Kind { missingAPIKey };

    static NotionPluginConfigurationError missingAPIKey()
    {
        return NotionPluginConfigurationError(Kind::missingAPIKey, "Enter a Notion integration API key.");
    }

    Kind kind() const { return kind_; }
    bool operator==(const NotionPluginConfigurationError& other) const { return kind_ == other.kind_; }

private:
    // Private, so an error comes from a factory that pairs the kind with its text.
    NotionPluginConfigurationError(Kind kind, std::string description)
        : DescribedError(std::move(description)), kind_(kind)
    {
    }

    Kind kind_;
};
