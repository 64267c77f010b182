#include "Views/Components/ToggleCommandText.h"

namespace ToggleCommandText {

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

} // namespace ToggleCommandText
