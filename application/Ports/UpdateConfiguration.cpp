/*
 * Fills a fresh settings value from two build macros, checking neither of them.
 */
#include "Ports/UpdateConfiguration.h"

#include "Ports/UpdateBuildSettings.h"

UpdateConfiguration UpdateConfiguration::buildSettings()
{
    return UpdateConfiguration{.feedURL = ORVANE_UPDATE_FEED_URL, .publicKey = ORVANE_UPDATE_PUBLIC_KEY};
}
