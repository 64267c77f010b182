// A small system tray of the XEmbed kind for tests: it owns _NET_SYSTEM_TRAY_S<screen>, announces
// itself, and docks every icon that asks, side by side in its own window at the top right of the
// screen, each 24 × 24.
//
//   xembed-tray-host
//
// Prints "tray <window>" once it owns the selection and "docked <x> <y>" (root coordinates of the
// icon's centre) for each icon it docks.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sets the slot spacing, the tray's height and the size forced on each icon, so those stay in step
// when it changes.
constexpr int iconSide = 24;
// Eight slots make 192 pixels; the last one that fits starts at x = 168.
constexpr int trayWidth = 8 * iconSide;

[[noreturn]] void fail(const char* message)
{
    std::fprintf(stderr, "xembed-tray-host: %s\n", message);
    std::exit(2);
}

// Each call waits for its own reply. The 0 passed to xcb_intern_atom (only_if_exists) makes the
// server create a name it does not know yet. The reply is allocated by xcb and belongs to the
// caller, so the atom is copied out before the free.
xcb_atom_t atom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!reply) {
        fail("cannot intern an atom");
    }
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through the connection's error state, not through a null
    // pointer.
    if (xcb_connection_has_error(connection)) {
        fail("cannot connect to the X server");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The roots can only be walked one by one, so this steps to the screen that xcb_connect chose
    // from the display name.
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    xcb_screen_t* screen = screens.data;

    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_atom_t opcode = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = atom(connection, "MANAGER");
    const xcb_atom_t orientation = atom(connection, "_NET_SYSTEM_TRAY_ORIENTATION");
    const xcb_atom_t visual = atom(connection, "_NET_SYSTEM_TRAY_VISUAL");
    const xcb_atom_t xembed = atom(connection, "_XEMBED");

    const xcb_window_t tray = xcb_generate_id(connection);
    // On a screen 1920 pixels wide this gives 1920 - 192 = 1728.
    const int16_t trayX = static_cast<int16_t>(screen->width_in_pixels - trayWidth);
    // xcb reads the values in ascending order of their mask bits: background pixel,
    // override-redirect, event mask. A new attribute must go in at its bit's position.
    const uint32_t values[] = {0x303030, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // Override-redirect: the window manager leaves the tray where it is.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, tray, screen->root, trayX, 0, trayWidth, iconSide, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const uint32_t horizontal = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, tray, orientation, XCB_ATOM_CARDINAL, 32, 1, &horizontal);
    const uint32_t visualID = screen->root_visual;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, tray, visual, XCB_ATOM_VISUALID, 32, 1, &visualID);
    xcb_map_window(connection, tray);

    xcb_set_selection_owner(connection, tray, selection, XCB_CURRENT_TIME);
    // Setting the owner yields no reply, so the owner is read back to learn whether the claim
    // held.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner || owner->owner != tray) {
        fail("another tray owns the selection");
    }
    std::free(owner);

    // Sent only once ownership is confirmed, so that clients waiting on the root window for a tray
    // find a valid owner. It names the selection and the owning window; the remaining data words
    // stay zero.
    xcb_client_message_event_t announcement{};
    announcement.response_type = XCB_CLIENT_MESSAGE;
    announcement.format = 32;
    announcement.window = screen->root;
    announcement.type = manager;
    announcement.data.data32[0] = XCB_CURRENT_TIME;
    announcement.data.data32[1] = selection;
    announcement.data.data32[2] = tray;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announcement));
    xcb_flush(connection);
    std::printf("tray %u\n", tray);
    // Output to a pipe is buffered in full, so without this flush a test reading it could wait
    // forever.
    std::fflush(stdout);

    // Also the index of the next free slot; it never goes down, so a slot is not reused.
    int docked = 0;
    // A null event means the connection has failed or closed, which ends the loop and the program
    // with status 0.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // Events made with SendEvent, as dock requests are, carry the top bit: 161 & 0x7f gives
        // 33, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            constexpr uint32_t requestDock = 0;
            // Word 1 holds the request and word 2 the icon's window; other tray opcodes are
            // ignored.
            if (message->type == opcode && message->data.data32[1] == requestDock) {
                const xcb_window_t icon = message->data.data32[2];
                const int16_t x = static_cast<int16_t>(docked * iconSide);
                // Reparenting comes before mapping, so the icon first shows inside the tray.
                xcb_reparent_window(connection, icon, tray, x, 0);
                const uint32_t size[] = {iconSide, iconSide};
                xcb_configure_window(connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                xcb_map_window(connection, icon);
                xcb_client_message_event_t embedded{};
                embedded.response_type = XCB_CLIENT_MESSAGE;
                embedded.format = 32;
                embedded.window = icon;
                embedded.type = xembed;
                embedded.data.data32[0] = XCB_CURRENT_TIME;
                embedded.data.data32[1] = 0; // XEMBED_EMBEDDED_NOTIFY
                embedded.data.data32[3] = tray;
                embedded.data.data32[4] = 0;
                // With an empty event mask the server delivers the message to the client that
                // created the icon window.
                xcb_send_event(connection, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&embedded));
                // Waiting for events does not send buffered requests, so they must go out here,
                // before the test is told of the icon.
                xcb_flush(connection);
                // The tray sits at y = 0, so only x needs its offset: with trayX 1728, the third
                // icon gives 1728 + 48 + 12 = 1788 and y = 12.
                std::printf("docked %d %d\n", trayX + x + iconSide / 2, iconSide / 2);
                std::fflush(stdout);
                ++docked;
            }
        }
        // message points into this same block, so it is released only after the last use.
        std::free(event);
    }
    return 0;
}
