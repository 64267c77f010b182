#pragma once

#include <optional>
#include <string>

struct AppcastItem;

// What the updater tells its owner about a check, on the main thread. Each check ends
// with exactly one didFinishUpdateCycle, after didFindValidUpdate or
// didNotFindUpdate when the feed was read.
class SoftwareUpdaterDelegate {
public:
    virtual ~SoftwareUpdaterDelegate() = default;

    virtual void didFindValidUpdate(const AppcastItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    // `error` describes a failed check (for logs); nullopt when the check succeeded,
    // also when it found nothing.
    virtual void didFinishUpdateCycle(const std::optional<std::string>& error) = 0;
};
