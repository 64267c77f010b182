#pragma once

#include "TarrowKit/App/Modules/TarrowHostBranding.h"

#include <QIcon>

// The status item's icon. Trays do not tint template images, so the host's mark is drawn white on
// a small dark rounded square, at 16, 22, 24 and 32 pixels; a branding whose mark draws nothing
// shows the "text.bubble" symbol instead.
namespace TarrowTrayIcon {

QIcon make(const TarrowHostBranding& branding);

} // namespace TarrowTrayIcon
