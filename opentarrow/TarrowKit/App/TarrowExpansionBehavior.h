#pragma once

#include "Support/Clock.h"

#include <variant>

// How a request to open the panel is treated: at the person's request (it stays open), or
// without one, compacting itself after the timeout unless the person takes it over.
struct TarrowExpansionBehavior {
    struct UserInitiated {
        bool operator==(const UserInitiated&) const = default;
    };
    struct Unattended {
        Clock::Duration timeout{};
        bool operator==(const Unattended&) const = default;
    };

    std::variant<UserInitiated, Unattended> value;

    static TarrowExpansionBehavior userInitiated() { return {UserInitiated{}}; }
    static TarrowExpansionBehavior unattended(Clock::Duration timeout) { return {Unattended{timeout}}; }

    bool operator==(const TarrowExpansionBehavior&) const = default;
};
