/*
 * Tells the session type from two environment variables; an empty WAYLAND_DISPLAY counts as unset.
 */
#include "linux/desktop/DesktopSession.h"

#include <QProcessEnvironment>

bool DesktopSession::isWayland(const QProcessEnvironment& environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
           || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}
