/*
 * Builds the sentences that explain desktop-bound shortcuts, around a command text that can't
 * wrap.
 */
#include "Views/Components/DesktopShortcutText.h"

namespace DesktopShortcutText {

// Differs from `command` by its invisible characters, so it is meant for display, not for running
// or comparing.
std::string shown()
{
    // U+00A0 no-break space; U+2060 word joiner.
    return "orvane\u00A0-\u2060-\u2060toggle-\u2060panel";
}

std::string bindInstead(const std::string& goal)
{
    return "Works while an X11 app is in front. To " + goal + " every app, bind " + shown()
           + " to a key in your desktop’s keyboard settings.";
}

std::string setByDesktop(bool desktopCanConfigure)
{
    return desktopCanConfigure ? "Set by your desktop. Click to change it there."
                               : "Set by your desktop, in its keyboard settings.";
}

} // namespace DesktopShortcutText
