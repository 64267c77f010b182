/*
 * Turns shortcuts into key grabs on the root window and calls the press handler when a grabbed
 * combination arrives. Registering resolves the key code and modifiers against the current
 * keyboard mapping and modifier bits, grabs the result and stores it. The stored grab is what a
 * later ungrab works from, so it names the old keycodes even after the mapping has moved. Events
 * come in through one subscription, which also reports keyboard changes; those refresh the mapping
 * and the bits before the shortcuts are resolved again.
 */
#include "linux/x11/X11GlobalHotkeys.h"

#include "TarrowKit/System/TarrowKeyCodes.h"
#include "linux/x11/XcbReply.h"

// The XKB header names a member after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The modifier bits callers pass in. They differ from the X modifier masks, and resolve()
// translates them.
constexpr std::uint32_t commandMask = 0x100;
constexpr std::uint32_t shiftMask = 0x200;
constexpr std::uint32_t optionMask = 0x800;
constexpr std::uint32_t controlMask = 0x1000;

constexpr std::uint32_t keysymShiftL = 0xffe1, keysymShiftR = 0xffe2;
constexpr std::uint32_t keysymControlL = 0xffe3, keysymControlR = 0xffe4;
constexpr std::uint32_t keysymAltL = 0xffe9, keysymAltR = 0xffea;
constexpr std::uint32_t keysymSuperL = 0xffeb, keysymSuperR = 0xffec;
constexpr std::uint32_t keysymNumLock = 0xff7f;

} // namespace

X11GlobalHotkeys::X11GlobalHotkeys(XcbConnection* connection, X11KeyboardMapping* mapping)
    : connection_(connection), mapping_(mapping)
{
    // Clearing the connection when only the mapping is missing lets the other methods test one
    // pointer for both.
    if (!connection_ || !mapping_) {
        connection_ = nullptr;
        return;
    }
    // Must run before the first registration, since resolve() reads these bits.
    readModifierBits();
    // A connection that uses XKB hears of key-map changes only through XKB's own notifications.
    const auto* xkb = xcb_get_extension_data(connection_->get(), &xcb_xkb_id);
    // Event types are masked to 0..127 before they are compared, so -1 matches none of them.
    xkbEvent_ = xkb && xkb->present ? xkb->first_event : -1;
    // The callback captures `this`. The subscription is the last member, so it is destroyed before
    // the state that handleEvent() uses.
    subscription_ = connection_->subscribe([this](const xcb_generic_event_t& event) { handleEvent(event); });
}

X11GlobalHotkeys::~X11GlobalHotkeys()
{
    if (!connection_) {
        return;
    }
    // The connection outlives this object, so the server would keep the grabs if they were not
    // released here.
    for (const auto& [id, registration] : registrations_) {
        ungrab(registration.grab);
    }
    connection_->flush();
}

std::int32_t X11GlobalHotkeys::installHandlers(PressHandler pressed, LossHandler lost)
{
    if (!connection_) {
        return noDisplay;
    }
    pressed_ = std::move(pressed);
    lost_ = std::move(lost);
    return success;
}

void X11GlobalHotkeys::removeHandlers()
{
    // The grabs stay in place; a matching press then ends without a call.
    pressed_ = {};
    lost_ = {};
}

std::int32_t X11GlobalHotkeys::registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                              const Purpose&)
{
    if (!connection_) {
        return noDisplay;
    }
    // The server would grant this client the same grab twice; the shortcut has one owner.
    for (const auto& [heldID, registration] : registrations_) {
        // The same id may ask for its own combination again; that replaces its grab below.
        if (heldID != id && registration.keyCode == keyCode && registration.modifiers == modifiers) {
            return heldUnderAnotherName;
        }
    }
    Grab grab;
    // Resolved before the old grab is touched, so a shortcut this keyboard cannot type leaves the
    // id's previous registration working.
    if (const std::int32_t status = resolve(keyCode, modifiers, grab); status != success) {
        return status;
    }
    // From here the previous shortcut is gone: if the server refuses the new grab, the id has no
    // registration.
    if (const auto previous = registrations_.find(id); previous != registrations_.end()) {
        ungrab(previous->second.grab);
        registrations_.erase(previous);
    }
    const std::int32_t status = grabAll({&grab}).front();
    if (status == success) {
        registrations_[id] = Registration{keyCode, modifiers, std::move(grab)};
    }
    return status;
}

void X11GlobalHotkeys::unregisterHotkey(std::uint32_t id)
{
    const auto registration = registrations_.find(id);
    // Also covers a missing connection: nothing can be registered without one, so the map is empty
    // and the code below is not reached.
    if (registration == registrations_.end()) {
        return;
    }
    ungrab(registration->second.grab);
    registrations_.erase(registration);
    connection_->flush();
}

void X11GlobalHotkeys::readModifierBits()
{
    // Starts from the defaults so that no bit of an earlier map survives. If the request fails,
    // Shift and Control keep their standard masks while Alt, Super and NumLock stay 0, meaning
    // unavailable.
    bits_ = ModifierBits{};
    xcb_connection_t* x = connection_->get();
    const auto reply = ownedXcbReply(xcb_get_modifier_mapping_reply(x, xcb_get_modifier_mapping(x), nullptr));
    if (!reply) {
        return;
    }
    const xcb_keycode_t* rows = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    // The modifier bits whose keys type any of `keysyms`.
    const auto bitOf = [&](std::initializer_list<std::uint32_t> keysyms) {
        std::uint16_t bits = 0;
        for (const std::uint32_t keysym : keysyms) {
            for (const std::uint8_t keycode : mapping_->keycodesProducing(keysym)) {
                for (int modifier = 0; modifier < 8; ++modifier) {
                    for (int slot = 0; slot < perModifier; ++slot) {
                        // The table holds eight rows of `perModifier` keycodes. With 4 per row,
                        // modifier 3 and slot 1 read index 13, and a match there sets bit 1 << 3 =
                        // 8.
                        if (rows[modifier * perModifier + slot] == keycode) {
                            bits |= static_cast<std::uint16_t>(1u << modifier);
                        }
                    }
                }
            }
        }
        return bits;
    };
    // Shift and Control fall back to their standard masks when no key is found for them; the
    // others become 0, which makes resolve() refuse shortcuts that need them.
    if (const std::uint16_t shift = bitOf({keysymShiftL, keysymShiftR})) {
        bits_.shift = shift;
    }
    if (const std::uint16_t control = bitOf({keysymControlL, keysymControlR})) {
        bits_.control = control;
    }
    bits_.alt = bitOf({keysymAltL, keysymAltR});
    bits_.super = bitOf({keysymSuperL, keysymSuperR});
    bits_.numLock = bitOf({keysymNumLock});
}

std::int32_t X11GlobalHotkeys::resolve(std::uint32_t keyCode, std::uint32_t modifiers, Grab& grab) const
{
    // The range check comes before the cast, which would otherwise cut 0x10004 down to 4 and grab
    // a different key.
    const std::optional<std::uint32_t> keysym =
        keyCode <= 0xffff ? TarrowKeyCodes::toKeysym(static_cast<std::uint16_t>(keyCode)) : std::nullopt;
    if (!keysym) {
        return keyNotOnKeyboard;
    }
    grab.keycodes = mapping_->keycodesProducing(*keysym);
    if (grab.keycodes.empty()) {
        return keyNotOnKeyboard;
    }
    // Command becomes Ctrl and control becomes Super. Command with Shift, 0x100 | 0x200, gives 4 |
    // 1 = 5 with the standard masks.
    const std::pair<std::uint32_t, std::uint16_t> parts[] = {
        {commandMask, bits_.control}, {optionMask, bits_.alt}, {shiftMask, bits_.shift}, {controlMask, bits_.super}};
    grab.modifiers = 0;
    for (const auto& [mask, bit] : parts) {
        if (modifiers & mask) {
            // Leaving the modifier out instead would grab the key with fewer modifiers than asked
            // for.
            if (bit == 0) {
                return keyNotOnKeyboard;
            }
            grab.modifiers |= bit;
        }
    }
    grab.lockVariants = {0, XCB_MOD_MASK_LOCK};
    // A grab matches the modifier state exactly, locks included. With NumLock on bit 16 the
    // variants are 0, 2, 16 and 18. NumLock is left out when no key has it or when the shortcut's
    // own modifiers already include its bit.
    if (bits_.numLock != 0 && (bits_.numLock & grab.modifiers) == 0) {
        grab.lockVariants.push_back(bits_.numLock);
        grab.lockVariants.push_back(static_cast<std::uint16_t>(bits_.numLock | XCB_MOD_MASK_LOCK));
    }
    return success;
}

std::vector<std::int32_t> X11GlobalHotkeys::grabAll(const std::vector<const Grab*>& grabs)
{
    xcb_connection_t* x = connection_->get();
    const xcb_window_t root = connection_->rootWindow();
    struct Request {
        std::size_t grab;
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    std::vector<Request> requests;
    for (std::size_t index = 0; index < grabs.size(); ++index) {
        for (const xcb_keycode_t keycode : grabs[index]->keycodes) {
            for (const std::uint16_t lock : grabs[index]->lockVariants) {
                const auto modifiers = static_cast<std::uint16_t>(grabs[index]->modifiers | lock);
                // All requests are sent before any result is read. A key on two keycodes with four
                // lock variants makes eight requests, and their errors are collected together
                // below.
                requests.push_back(
                    {index, keycode, modifiers,
                     xcb_grab_key_checked(x, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            }
        }
    }
    std::vector<std::int32_t> statuses(grabs.size(), success);
    std::vector<bool> taken(requests.size(), false);
    for (std::size_t index = 0; index < requests.size(); ++index) {
        // No error means the grab was granted. Of several errors for one shortcut, the first
        // becomes its status.
        if (const auto error = ownedXcbReply(xcb_request_check(x, requests[index].cookie))) {
            if (statuses[requests[index].grab] == success) {
                statuses[requests[index].grab] = error->error_code;
            }
        } else {
            taken[index] = true;
        }
    }
    // A refused shortcut lets go of the grabs it did take; the others stay.
    for (std::size_t index = 0; index < requests.size(); ++index) {
        // Needs a pass of its own: a shortcut's last request may be the refused one, and only then
        // is it known that its earlier grabs must go.
        if (taken[index] && statuses[requests[index].grab] != success) {
            xcb_ungrab_key(x, requests[index].keycode, root, requests[index].modifiers);
        }
    }
    // Also sends ungrabs that callers queued before, even with an empty list, as when
    // keyboardChanged() finds only shortcuts that lost their key.
    connection_->flush();
    return statuses;
}

void X11GlobalHotkeys::ungrab(const Grab& grab)
{
    // Walks the same keycodes and lock variants as grabAll(), so no variant is left behind. The
    // requests are only queued; callers see to the flush.
    for (const xcb_keycode_t keycode : grab.keycodes) {
        for (const std::uint16_t lock : grab.lockVariants) {
            xcb_ungrab_key(connection_->get(), keycode, connection_->rootWindow(),
                           static_cast<std::uint16_t>(grab.modifiers | lock));
        }
    }
}

void X11GlobalHotkeys::handleEvent(const xcb_generic_event_t& event)
{
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const int type = event.response_type & 0x7f;
    if (type == XCB_KEY_RELEASE) {
        const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(event);
        releaseTimes_[release.detail] = release.time;
    } else if (type == XCB_KEY_PRESS) {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
        const auto released = releaseTimes_.find(press.detail);
        // A release and a press of one key both at time 5000 are a repeat; a press at 5080 after
        // that release is a new one.
        if (released != releaseTimes_.end() && released->second == press.time) {
            return;
        }
        // Lock bits are dropped from the state, as the stored modifiers have none: Ctrl with
        // NumLock, 4 | 16 = 20, compares as 4.
        const std::uint16_t relevant = bits_.shift | bits_.control | bits_.alt | bits_.super;
        const std::uint16_t state = press.state & relevant;
        for (const auto& [id, registration] : registrations_) {
            const std::vector<xcb_keycode_t>& keycodes = registration.grab.keycodes;
            if (registration.grab.modifiers == state
                && std::find(keycodes.begin(), keycodes.end(), press.detail) != keycodes.end()) {
                // A copy: the handler may register or unregister shortcuts.
                if (const PressHandler pressed = pressed_) {
                    pressed(id);
                }
                // The loop must not go on after the call, because the handler may have changed the
                // map it walks.
                return;
            }
        }
    } else if (type == XCB_MAPPING_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (notify.request == XCB_MAPPING_KEYBOARD || notify.request == XCB_MAPPING_MODIFIER) {
            keyboardChanged();
        }
    } else if (type == xkbEvent_) {
        // XKB's events share one event code, and `xkbType` tells them apart. It sits at the same
        // place in each of them, so it can be read through this type.
        const auto& notify = reinterpret_cast<const xcb_xkb_map_notify_event_t&>(event);
        if (notify.xkbType == XCB_XKB_MAP_NOTIFY || notify.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
            keyboardChanged();
        }
    }
}

void X11GlobalHotkeys::keyboardChanged()
{
    // The order matters: the modifier bits are looked up through the reloaded mapping, and
    // resolve() uses both.
    mapping_->reload();
    readModifierBits();
    std::vector<std::pair<std::uint32_t, std::int32_t>> losses;
    std::vector<std::uint32_t> regrabbed;
    std::vector<const Grab*> grabs;
    for (auto& [id, registration] : registrations_) {
        Grab grab;
        const std::int32_t status = resolve(registration.keyCode, registration.modifiers, grab);
        // An unchanged shortcut keeps its grab without a gap in which another client could take
        // it.
        if (status == success && grab == registration.grab) {
            continue;
        }
        // All outdated grabs are released before the batch below. Released later, one could remove
        // a combination that another shortcut has just been given.
        ungrab(registration.grab);
        if (status != success) {
            losses.emplace_back(id, status);
            continue;
        }
        registration.grab = std::move(grab);
        regrabbed.push_back(id);
        // The pointer stays valid because map entries do not move and none is erased until
        // grabAll() has returned.
        grabs.push_back(&registration.grab);
    }
    const std::vector<std::int32_t> statuses = grabAll(grabs);
    for (std::size_t index = 0; index < regrabbed.size(); ++index) {
        if (statuses[index] != success) {
            losses.emplace_back(regrabbed[index], statuses[index]);
        }
    }
    // Erased before any handler runs, so a handler can register the same id again without having
    // it removed afterwards.
    for (const auto& [id, status] : losses) {
        registrations_.erase(id);
    }
    for (const auto& [id, status] : losses) {
        if (const LossHandler lost = lost_) {
            lost(id, status);
        }
    }
}
