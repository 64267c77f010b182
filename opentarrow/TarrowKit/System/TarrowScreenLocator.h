#pragma once

#include "TarrowKit/App/TarrowDisplayPreference.h"
#include "TarrowKit/TarrowScreen.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TarrowDisplayIdentities;
class TarrowScreens;

// Which screen shows the panel for a display preference, and which displays a picker offers.
// Stateless: every call reads the screens and their identities afresh. Main thread only.
class TarrowScreenLocator {
public:
    // A connected display a picker can offer; the same display when the identifiers match.
    struct DisplayInfo {
        std::string uuid;
        std::string name;
        bool isBuiltIn = false;

        bool operator==(const DisplayInfo&) const = default;
    };

    // What the choice needs to know of one screen.
    struct DisplayCandidate {
        std::optional<std::string> uuid;
        bool isBuiltIn = false;

        bool operator==(const DisplayCandidate&) const = default;
    };

    TarrowScreenLocator() = delete;

    // The screen for `preference`; none only when there is no screen at all. The built-in
    // display is preferred, then the main screen, then the first one; `main` puts the main
    // screen first; `specific` takes the display with the saved identifier and otherwise
    // behaves like `builtIn`.
    static std::optional<TarrowScreen> screen(const TarrowDisplayPreference& preference, const TarrowScreens& screens,
                                              const TarrowDisplayIdentities& identities);
    // The screens whose display has an identifier, in screen order.
    static std::vector<DisplayInfo> connectedDisplays(const TarrowScreens& screens,
                                                      const TarrowDisplayIdentities& identities);
    static std::optional<std::uint32_t> displayID(const TarrowScreen& screen,
                                                  const TarrowDisplayIdentities& identities);
    static std::optional<std::string> uuid(std::uint32_t displayID, const TarrowDisplayIdentities& identities);
    static std::optional<std::string> uuid(const TarrowScreen& screen, const TarrowDisplayIdentities& identities);
    static std::optional<TarrowScreen> builtInScreen(const TarrowScreens& screens,
                                                     const TarrowDisplayIdentities& identities);
    // The rule behind `screen`: an index into `displays`, none only for an empty list.
    static std::optional<std::size_t> resolveIndex(const TarrowDisplayPreference& preference,
                                                   const std::vector<DisplayCandidate>& displays,
                                                   std::optional<std::size_t> mainIndex);
};
