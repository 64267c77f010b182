/*
 * Fills an update configuration with the feed URL and public key of the build settings.
 */
#include "Services/Updates/UpdateConfiguration.h"

#include "Services/Updates/UpdateBuildSettings.h"

UpdateConfiguration UpdateConfiguration::buildSettings()
{
    return UpdateConfiguration{.feedURL = ORVANE_UPDATE_FEED_URL, .publicKey = ORVANE_UPDATE_PUBLIC_KEY};
}
