/*
 * Moves the panel window and passes the keyboard focus by sending X requests on the connection it
 * is given. Handing the focus back and taking it both end in one client message to the root
 * window, differing only in the window named. The atom that message needs is looked up at first
 * use and then kept.
 */
#include "linux/x11/X11PanelCompositor.h"

#include "linux/x11/XcbReply.h"

#include <cstdint>

X11PanelCompositor::X11PanelCompositor(xcb_connection_t* connection, xcb_window_t window, bool onWayland)
    : connection_(connection), window_(window), onWayland_(onWayland)
{
}

void X11PanelCompositor::moveToFrame(const QRect& frame)
{
    // A request to move a managed window goes to its window manager, which moves its frame.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(frame.x()), static_cast<std::uint32_t>(frame.y()),
                                    static_cast<std::uint32_t>(frame.width()),
                                    static_cast<std::uint32_t>(frame.height())};
    // The server matches values to mask bits from the lowest up, so x, y, width and height must
    // stay in this order. A negative x survives the cast: -5 travels as 0xFFFFFFFB and is read
    // back as signed.
    xcb_configure_window(connection_, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection_);
}

void X11PanelCompositor::handFocusBack(xcb_window_t previous)
{
    // Activating the panel itself would leave the keyboard where it is, so that case is treated
    // like having no earlier window.
    if (previous == XCB_NONE || previous == window_) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        return;
    }
    activate(previous);
}

bool X11PanelCompositor::canHandFocusBack(xcb_window_t previous) const
{
    // On Wayland no X window before the panel means a native one had the keyboard.
    return !onWayland_ || (previous != XCB_NONE && previous != window_);
}

void X11PanelCompositor::takeFocus()
{
    activate(window_);
}

void X11PanelCompositor::activate(xcb_window_t target)
{
    // Waits for a round trip, just to learn the root window; without a reply nothing is sent.
    const auto geometry =
        ownedXcbReply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    if (!geometry) {
        return;
    }
    constexpr std::uint32_t sourcePager = 2;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = activeWindowAtom();
    message.data.data32[0] = sourcePager;
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = window_;
    xcb_send_event(connection_, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

xcb_atom_t X11PanelCompositor::activeWindowAtom()
{
    // A failed lookup leaves XCB_NONE, so the next call asks again.
    if (activeWindow_ == XCB_NONE) {
        constexpr char name[] = "_NET_ACTIVE_WINDOW";
        // The length leaves out the terminating null: 19 - 1 = 18.
        const auto reply = ownedXcbReply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr));
        activeWindow_ = reply ? reply->atom : XCB_NONE;
    }
    return activeWindow_;
}
