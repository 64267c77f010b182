#pragma once

#include "TarrowKit/System/GlobalHotkeyRegistrar.h"
#include "linux/x11/X11KeyboardMapping.h"
#include "linux/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <vector>

// System-wide shortcuts as passive key grabs on the root window. A shortcut's key is every
// keycode that types its keysym, its modifiers the Ctrl, Alt, Shift and Super bits of the
// server's modifier map; each keycode is grabbed four times, with and without NumLock and
// CapsLock, so either lock leaves the shortcut working. A grab another client holds is
// refused with the X error code (BadAccess, 10). When the keyboard mapping changes, the
// shortcuts whose keycodes or modifier bits moved are grabbed again in one batch; one that
// lost its key or was refused is reported lost. A held key's repeats fire nothing.
// Main thread only.
class X11GlobalHotkeys final : public GlobalHotkeyRegistrar {
public:
    // Both must outlive this object. Without a connection (no X display) every registration
    // answers `noDisplay`.
    X11GlobalHotkeys(XcbConnection* connection, X11KeyboardMapping* mapping);
    ~X11GlobalHotkeys() override;

    std::int32_t installHandlers(PressHandler pressed, LossHandler lost) override;
    void removeHandlers() override;
    // The purpose is not used: an X grab has no description.
    std::int32_t registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                const Purpose& purpose) override;
    void unregisterHotkey(std::uint32_t id) override;

private:
    // The X side of one shortcut: its keycodes, its modifiers without locks, and the lock
    // combinations grabbed beside them.
    struct Grab {
        std::vector<xcb_keycode_t> keycodes;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> lockVariants;
        bool operator==(const Grab&) const = default;
    };
    struct Registration {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        Grab grab;
    };
    struct ModifierBits {
        std::uint16_t shift = XCB_MOD_MASK_SHIFT;
        std::uint16_t control = XCB_MOD_MASK_CONTROL;
        std::uint16_t alt = 0;
        std::uint16_t super = 0;
        std::uint16_t numLock = 0;
    };

    void readModifierBits();
    // The grab for a shortcut under the current mappings, or a status when there is none.
    std::int32_t resolve(std::uint32_t keyCode, std::uint32_t modifiers, Grab& grab) const;
    // Grabs each in one batch; a refused one is let go of entirely. One status each.
    std::vector<std::int32_t> grabAll(const std::vector<const Grab*>& grabs);
    void ungrab(const Grab& grab);
    void handleEvent(const xcb_generic_event_t& event);
    void keyboardChanged();

    XcbConnection* connection_ = nullptr;
    X11KeyboardMapping* mapping_ = nullptr;
    ModifierBits bits_;
    std::map<std::uint32_t, Registration> registrations_;
    PressHandler pressed_;
    LossHandler lost_;
    // The time of each key's last release: a held key repeats as a release and a press at
    // one time.
    std::map<xcb_keycode_t, xcb_timestamp_t> releaseTimes_;
    int xkbEvent_ = -1;
    XcbConnection::Subscription subscription_;
};
