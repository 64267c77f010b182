#pragma once

#include <optional>

// Bounds what a program that writes the clipboard while the person works can cause where
// the only sign of the copy shortcut is the session's input activity (in a Wayland session,
// where the keys cannot be seen): such a copy counts as the person's only when it completes
// the pending first copy, or follows a clipboard that was quiet for `quietBeforeFirstCopy`
// (a person selects before copying); and none counts within `pauseAfterTrigger` of the last
// double copy so recognised (a person reads the result before copying again). So a program
// writing pairs back to back causes at most one request as it begins, and one writing a pair
// now and then at most one request every `pauseAfterTrigger`. Times are seconds of system
// uptime.
// A plain value, kept by the monitor.
class ActivityCopyBound {
public:
    static constexpr double quietBeforeFirstCopy = 0.5;
    static constexpr double pauseAfterTrigger = 5.0;

    // Whether a copy announced at `announcedAt` (the first of those observed as one) counts as
    // the person's: `previousAnnouncedAt` is when the publication before it was announced
    // (none when there was none since the watch began), `completesPendingCopy` whether it
    // pairs with the pending first copy, from which two presses of the shortcut could be.
    bool admits(double announcedAt, std::optional<double> previousAnnouncedAt, bool completesPendingCopy) const
    {
        if (lastTrigger_ && !(announcedAt - *lastTrigger_ >= pauseAfterTrigger)) {
            return false;
        }
        return completesPendingCopy || !previousAnnouncedAt
               || announcedAt - *previousAnnouncedAt >= quietBeforeFirstCopy;
    }

    // A double copy was recognised on activity alone, its second copy announced at `at`.
    void noteTrigger(double at) { lastTrigger_ = at; }

private:
    std::optional<double> lastTrigger_;
};
