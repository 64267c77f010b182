#pragma once

#include "Support/DescribedError.h"

#include <string>

// A save refused before the plug-in ran: the plug-in is not set up, the same result is
// being saved, or it was saved already. Carries the plug-in's display name.
class OrvanePluginError : public DescribedError {
public:
    enum class Kind { notConfigured, saveInProgress, alreadySaved };

    static OrvanePluginError notConfigured(const std::string& name)
    {
        return {Kind::notConfigured, name, "Set up the " + name + " plugin in Settings first."};
    }
    static OrvanePluginError saveInProgress(const std::string& name)
    {
        return {Kind::saveInProgress, name, "A save to " + name + " is already in progress."};
    }
    static OrvanePluginError alreadySaved(const std::string& name)
    {
        return {Kind::alreadySaved, name, "This result has already been saved to " + name + "."};
    }

    Kind kind() const { return kind_; }
    const std::string& pluginName() const { return pluginName_; }
    bool operator==(const OrvanePluginError& other) const
    {
        return kind_ == other.kind_ && pluginName_ == other.pluginName_;
    }

private:
    OrvanePluginError(Kind kind, std::string pluginName, std::string description)
        : DescribedError(std::move(description)), kind_(kind), pluginName_(std::move(pluginName))
    {
    }

    Kind kind_;
    std::string pluginName_;
};
