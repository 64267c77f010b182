#include "TarrowKit/System/TarrowScreenLocator.h"

#include "TarrowKit/System/TarrowDisplayIdentities.h"
#include "TarrowSurface/TarrowScreens.h"

#include <algorithm>

std::optional<TarrowScreen> TarrowScreenLocator::screen(const TarrowDisplayPreference& preference,
                                                        const TarrowScreens& screens,
                                                        const TarrowDisplayIdentities& identities)
{
    const std::vector<TarrowScreen> all = screens.screens();
    std::vector<DisplayCandidate> candidates;
    candidates.reserve(all.size());
    for (const TarrowScreen& each : all) {
        const std::optional<std::uint32_t> id = identities.displayID(each);
        candidates.push_back(DisplayCandidate{.uuid = id ? identities.uuid(*id) : std::nullopt,
                                              .isBuiltIn = id && identities.isBuiltIn(*id)});
    }
    std::optional<std::size_t> mainIndex;
    if (const std::optional<TarrowScreen> main = screens.mainScreen()) {
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const TarrowScreen& each) { return each.isSameScreen(*main); });
        if (found != all.end()) {
            mainIndex = static_cast<std::size_t>(found - all.begin());
        }
    }
    const std::optional<std::size_t> index = resolveIndex(preference, candidates, mainIndex);
    return index ? std::optional(all[*index]) : std::nullopt;
}

std::vector<TarrowScreenLocator::DisplayInfo>
TarrowScreenLocator::connectedDisplays(const TarrowScreens& screens, const TarrowDisplayIdentities& identities)
{
    std::vector<DisplayInfo> result;
    for (const TarrowScreen& each : screens.screens()) {
        const std::optional<std::uint32_t> id = identities.displayID(each);
        if (!id) {
            continue;
        }
        std::optional<std::string> identifier = identities.uuid(*id);
        if (!identifier) {
            continue;
        }
        result.push_back(DisplayInfo{
            .uuid = std::move(*identifier), .name = identities.name(*id), .isBuiltIn = identities.isBuiltIn(*id)});
    }
    return result;
}

std::optional<std::uint32_t> TarrowScreenLocator::displayID(const TarrowScreen& screen,
                                                            const TarrowDisplayIdentities& identities)
{
    return identities.displayID(screen);
}

std::optional<std::string> TarrowScreenLocator::uuid(std::uint32_t displayID, const TarrowDisplayIdentities& identities)
{
    return identities.uuid(displayID);
}

std::optional<std::string> TarrowScreenLocator::uuid(const TarrowScreen& screen,
                                                     const TarrowDisplayIdentities& identities)
{
    const std::optional<std::uint32_t> id = identities.displayID(screen);
    return id ? identities.uuid(*id) : std::nullopt;
}

std::optional<TarrowScreen> TarrowScreenLocator::builtInScreen(const TarrowScreens& screens,
                                                               const TarrowDisplayIdentities& identities)
{
    for (const TarrowScreen& each : screens.screens()) {
        if (const std::optional<std::uint32_t> id = identities.displayID(each); id && identities.isBuiltIn(*id)) {
            return each;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> TarrowScreenLocator::resolveIndex(const TarrowDisplayPreference& preference,
                                                             const std::vector<DisplayCandidate>& displays,
                                                             std::optional<std::size_t> mainIndex)
{
    if (displays.empty()) {
        return std::nullopt;
    }
    const bool hasMain = mainIndex && *mainIndex < displays.size();
    const std::size_t main = hasMain ? *mainIndex : 0;
    const auto builtIn =
        std::find_if(displays.begin(), displays.end(), [](const DisplayCandidate& each) { return each.isBuiltIn; });
    const std::optional<std::size_t> builtInIndex =
        builtIn == displays.end() ? std::nullopt : std::optional(static_cast<std::size_t>(builtIn - displays.begin()));
    const std::size_t fallback = builtInIndex.value_or(main);
    switch (preference.mode) {
    case TarrowDisplayPreference::Mode::builtIn: return fallback;
    case TarrowDisplayPreference::Mode::main: return hasMain ? main : builtInIndex.value_or(0);
    case TarrowDisplayPreference::Mode::specific:
        if (preference.displayUUID) {
            const auto match = std::find_if(displays.begin(), displays.end(), [&](const DisplayCandidate& each) {
                return each.uuid == preference.displayUUID;
            });
            if (match != displays.end()) {
                return static_cast<std::size_t>(match - displays.begin());
            }
        }
        return fallback;
    }
    return fallback;
}
