#pragma once

class UserDefaults;

// Whether this start is the first one on this account. The launch flag is written at every
// start and never reset, not even by the settings reset. Main thread only.
class AnalyticsLifecycleStore {
public:
    static constexpr const char* hasRecordedLaunchKey = "orvane.analytics.hasRecordedLaunch";

    explicit AnalyticsLifecycleStore(UserDefaults& defaults) : defaults_(defaults) {}

    // Called once per start. True only when no start was recorded before and setup is not
    // completed.
    bool recordLaunch(bool hasCompletedOnboarding);

private:
    UserDefaults& defaults_;
};
