/*
 * Keeps a local copy of the X server's core keyboard table and answers keysym and keycode lookups
 * from it without asking the server again. reload() fills the table, at construction and from the
 * event subscription, and the lookups index it by row, with keysymsPerKeycode_ entries for one
 * keycode. Until a reload has succeeded the table is empty and the lookups return nothing. text()
 * does not use the table: it turns a keysym into UTF-8 through xkbcommon.
 */
#include "linux/x11/X11KeyboardMapping.h"

#include <xkbcommon/xkbcommon.h>
// The XKB header names a member after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <memory>

X11KeyboardMapping::X11KeyboardMapping(XcbConnection& connection) : connection_(connection)
{
    reload();
    // A connection that uses XKB (the keyboard state follows Control through it) gets no
    // core mapping notifications, only XKB's own.
    const auto* xkb = xcb_get_extension_data(connection_.get(), &xcb_xkb_id);
    // Event types are masked to 0..127 below, so -1 matches none of them when the server lacks
    // XKB.
    const int xkbEvent = xkb && xkb->present ? xkb->first_event : -1;
    subscription_ = connection_.subscribe([this, xkbEvent](const xcb_generic_event_t& event) {
        const int type = event.response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
            if (notify.request == XCB_MAPPING_KEYBOARD) {
                reload();
            }
        } else if (type == xkbEvent) {
            const auto& notify = reinterpret_cast<const xcb_xkb_map_notify_event_t&>(event);
            // XKB's events share one event code; xkbType tells them apart.
            if (notify.xkbType == XCB_XKB_MAP_NOTIFY || notify.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
                reload();
            }
        }
    });
}

void X11KeyboardMapping::reload()
{
    const xcb_setup_t* setup = xcb_get_setup(connection_.get());
    // Both ends count: keycodes 8 to 255 make 248, which still fits 8 bits.
    const std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    const xcb_get_keyboard_mapping_cookie_t cookie =
        xcb_get_keyboard_mapping(connection_.get(), setup->min_keycode, count);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(connection_.get(), cookie, nullptr), &std::free);
    if (!reply) {
        // Keep the mapping we had: the server is going away or refused the request.
        return;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    firstKeycode_ = setup->min_keycode;
    keysymsPerKeycode_ = reply->keysyms_per_keycode;
    keysyms_.assign(keysyms, keysyms + length);
}

// With first keycode 8 and 7 columns, keycode 38 starts at entry 210, and its bases are entries
// 210 and 212. A group without a keysym is skipped, so a single result may be the second group's;
// the same keysym in both groups is returned twice.
std::vector<std::uint32_t> X11KeyboardMapping::groupBaseKeysyms(std::uint32_t scanCode) const
{
    std::vector<std::uint32_t> bases;
    // Tested before the subtraction below, which is unsigned and would wrap for a smaller code.
    if (scanCode < firstKeycode_ || keysymsPerKeycode_ == 0) {
        return bases;
    }
    const std::size_t row = static_cast<std::size_t>(scanCode - firstKeycode_) * keysymsPerKeycode_;
    if (row + keysymsPerKeycode_ > keysyms_.size()) {
        return bases;
    }
    // The core mapping holds the first group in columns 0 and 1 and the second in 2 and 3.
    for (const std::size_t column : {0u, 2u}) {
        if (column < keysymsPerKeycode_ && keysyms_[row + column] != XCB_NO_SYMBOL) {
            bases.push_back(keysyms_[row + column]);
        }
    }
    return bases;
}

std::vector<std::uint8_t> X11KeyboardMapping::keycodesProducing(std::uint32_t keysym) const
{
    std::vector<std::uint8_t> keycodes;
    if (keysymsPerKeycode_ == 0 || keysym == XCB_NO_SYMBOL) {
        return keycodes;
    }
    const std::size_t columns = std::min<std::size_t>(keysymsPerKeycode_, 4);
    for (std::size_t row = 0; row + keysymsPerKeycode_ <= keysyms_.size(); row += keysymsPerKeycode_) {
        for (std::size_t column = 0; column < columns; ++column) {
            if (keysyms_[row + column] == keysym) {
                keycodes.push_back(static_cast<std::uint8_t>(firstKeycode_ + row / keysymsPerKeycode_));
                // One match is enough: a key with the keysym at two levels is listed once.
                break;
            }
        }
    }
    return keycodes;
}

std::string X11KeyboardMapping::text(std::uint32_t keysym) const
{
    char buffer[16] = {};
    // The count includes the closing NUL; it is 0 for a keysym without text and negative when the
    // buffer is too small. For é it is 3, and two bytes are returned.
    const int written = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (written <= 1) {
        return {};
    }
    // Keys that type control characters (Return, Tab, Escape) type no text a shortcut shows.
    if (static_cast<unsigned char>(buffer[0]) < 0x20 || buffer[0] == 0x7f) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(written - 1));
}
