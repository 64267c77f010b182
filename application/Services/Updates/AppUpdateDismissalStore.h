#pragma once

class UserDefaults;
struct AppUpdate;

// Remembers the one update the person dismissed, as "<version>|<build>" under
// "orvane.update.dismissedIdentity".
class AppUpdateDismissalStore {
public:
    explicit AppUpdateDismissalStore(UserDefaults& defaults) : defaults_(&defaults) {}

    void dismiss(const AppUpdate& update);
    bool isDismissed(const AppUpdate& update) const;

private:
    UserDefaults* defaults_;
};
