/*
 * Keeps one version-and-build string in the user defaults, so dismissing an update replaces the
 * one before it, and an update with another version or build does not count as dismissed.
 */
#include "Services/Updates/AppUpdateDismissalStore.h"

#include "Ports/AppUpdate.h"
#include "Support/UserDefaults.h"

#include <string>

namespace {

constexpr auto dismissedIdentityKey = "orvane.update.dismissedIdentity";

std::string identity(const AppUpdate& update)
{
    return update.version + "|" + update.build;
}

} // namespace

void AppUpdateDismissalStore::dismiss(const AppUpdate& update)
{
    defaults_->trySet(dismissedIdentityKey, UserDefaultsValue{identity(update)});
}

bool AppUpdateDismissalStore::isDismissed(const AppUpdate& update) const
{
    return defaults_->stringValue(dismissedIdentityKey) == identity(update);
}
