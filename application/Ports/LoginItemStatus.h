#pragma once

// What the desktop reports of the application's login item.
enum class LoginItemStatus {
    notRegistered,
    enabled,
    requiresApproval,
    // The desktop cannot start this application at login.
    notFound,
};
