/*
 * Tells a first launch by a stored flag, which must be read before it is overwritten with true.
 */
#include "Analytics/AnalyticsLifecycleStore.h"

#include "Support/UserDefaults.h"

bool AnalyticsLifecycleStore::recordLaunch(bool hasCompletedOnboarding)
{
    const bool hadRecordedLaunch = defaults_.boolValue(hasRecordedLaunchKey).value_or(false);
    defaults_.trySet(hasRecordedLaunchKey, UserDefaultsValue{true});
    return !(hadRecordedLaunch || hasCompletedOnboarding);
}
