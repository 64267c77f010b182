/*
 * Works out the connection's screen number once, keeps the atom of that screen's compositing
 * selection, and afterwards only asks who owns it.
 */
#include "linux/x11/X11DesktopCompositing.h"

#include "linux/x11/XcbConnection.h"

#include <cstdlib>
#include <string>

namespace {

// The number is the root window's position in the server's screen list: the second screen gives 1,
// hence `_NET_WM_CM_S1`. A root that is not listed counts as screen 0.
int screenNumberOf(const XcbConnection& connection)
{
    int number = 0;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection.get())); roots.rem; xcb_screen_next(&roots)) {
        if (roots.data->root == connection.rootWindow()) {
            return number;
        }
        ++number;
    }
    return 0;
}

} // namespace

X11DesktopCompositing::X11DesktopCompositing(XcbConnection& connection)
    : connection_(connection), selection_(connection.atom("_NET_WM_CM_S" + std::to_string(screenNumberOf(connection))))
{
}

bool X11DesktopCompositing::isCompositing() const
{
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection_.get(), xcb_get_selection_owner(connection_.get(), selection_), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}
