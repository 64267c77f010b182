/*
 * Stands in for the system's display lookup with a table the test fills through set. Lookups take
 * two steps: a screen's name gives a display id, and the other queries search the same table again
 * by that id.
 */
#pragma once

#include "TarrowKit/System/TarrowDisplayIdentities.h"

#include <QString>

#include <map>

// Display identities a test assigns by screen name; a screen without an entry has no display id.
class FakeTarrowDisplayIdentities final : public TarrowDisplayIdentities {
public:
    struct Display {
        // A display set without an id still has one: displayID then returns 0, not nullopt.
        std::uint32_t id = 0;
        std::optional<std::string> uuid;
        bool isBuiltIn = false;
        std::string name;
    };

    // Setting the same screen name again replaces the whole entry.
    void set(const QString& screenName, Display display) { displays_[screenName] = std::move(display); }

    std::optional<std::uint32_t> displayID(const TarrowScreen& screen) const override
    {
        const auto found = displays_.find(screen.name);
        return found == displays_.end() ? std::nullopt : std::optional(found->second.id);
    }
    std::optional<std::string> uuid(std::uint32_t displayID) const override
    {
        const Display* display = find(displayID);
        return display ? display->uuid : std::nullopt;
    }
    bool isBuiltIn(std::uint32_t displayID) const override
    {
        const Display* display = find(displayID);
        return display && display->isBuiltIn;
    }
    std::string name(std::uint32_t displayID) const override
    {
        const Display* display = find(displayID);
        return display ? display->name : std::string();
    }

private:
    const Display* find(std::uint32_t displayID) const
    {
        // The table is keyed by screen name, so an id needs a linear search. If two screens share
        // an id, the one whose name sorts first answers.
        for (const auto& [screenName, display] : displays_) {
            if (display.id == displayID) {
                return &display;
            }
        }
        return nullptr;
    }

    std::map<QString, Display> displays_;
};
