#pragma once

class SoftwareUpdaterDelegate;

// Checks the update feed and takes the person through downloading a verified update.
// Installing is left to the person. Main thread only.
class SoftwareUpdater {
public:
    // What a failed check tells the person, in the updater's window and in the service's last error.
    static constexpr auto failureMessage = "Couldn’t check for updates. Try again later.";

    virtual ~SoftwareUpdater() = default;

    // Set once, before start; the delegate outlives the updater's checks.
    virtual void setDelegate(SoftwareUpdaterDelegate* delegate) = 0;
    // Allows checks from now on; before it, checks do nothing.
    virtual void start() = 0;
    // A check without any window.
    virtual void checkForUpdateInformation() = 0;
    // A check the person asked for, shown in the updater's own window. A background
    // check still running ends without telling the delegate anything.
    virtual void checkForUpdates() = 0;
};
