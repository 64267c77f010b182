#pragma once

#include "DoubleCopyKit/KeyboardState.h"
#include "linux/x11/XcbConnection.h"

#include "Support/Clock.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The keyboard state of an X11 session, sampled with a few round trips: Control in the
// core pointer's modifiers and in the XInput2 master pointer's, the C and Control keys
// in the key map, and the session's idle time from the screen saver extension as both
// durations. Only while following key events (never in the application) it selects
// XInput2 raw key events and times the last key press and the last modifier key change
// on `clock`, keeping nothing of the keys but those times. With XKB it also follows the
// modifier state, and nothing else of the keyboard, keeping only the server times at
// which Control last went down and up. Main thread only.
class X11KeyboardState final : public KeyboardState {
public:
    X11KeyboardState(XcbConnection& connection, const Clock& clock);
    ~X11KeyboardState() override;
    X11KeyboardState(const X11KeyboardState&) = delete;
    X11KeyboardState& operator=(const X11KeyboardState&) = delete;

    // How long before a change of owner is announced a release of Control still counts:
    // a quick Control+C is over before the application takes the clipboard.
    static constexpr std::uint32_t releaseWindowMilliseconds = 100;

    DoubleCopyInputEvidence capture() override;
    bool modifierDownAtCopy(const PublicationInputTimes& times) const override;
    void setFollowsKeyEvents(bool enabled) override;

private:
    struct KeyCodes {
        std::vector<xcb_keycode_t> c;
        std::vector<xcb_keycode_t> controlLeft;
        std::vector<xcb_keycode_t> controlRight;
        std::vector<xcb_keycode_t> modifiers;
    };

    const KeyCodes& keyCodes();
    std::uint16_t masterPointer();
    void handle(const xcb_generic_event_t& event);
    void selectRawKeyEvents(bool enabled);
    void followControl();
    void selectModifierState(bool enabled);

    // One time Control was held, on the server's clock; held since before it was followed
    // when the press is unknown.
    struct ControlHold {
        std::optional<xcb_timestamp_t> pressedAt;
        xcb_timestamp_t releasedAt = 0;
    };
    // The finished holds kept, for publications announced a while after their copy.
    static constexpr std::size_t rememberedHolds = 8;

    XcbConnection& connection_;
    const Clock& clock_;
    xcb_key_symbols_t* keySymbols_ = nullptr;
    std::optional<KeyCodes> keyCodes_;
    // The XInput extension's major opcode, when the server speaks XInput 2.
    std::optional<std::uint8_t> inputOpcode_;
    std::optional<std::uint16_t> masterPointer_;
    bool hasScreenSaver_ = false;
    // The XKB extension's event code, while it reports the modifier state to this client.
    std::optional<std::uint8_t> xkbEvent_;
    bool controlDown_ = false;
    std::optional<xcb_timestamp_t> controlPressedAt_;
    std::deque<ControlHold> controlHolds_;
    bool followsKeyEvents_ = false;
    std::optional<Clock::Instant> lastKeyDown_;
    std::optional<Clock::Instant> lastFlagsChanged_;
    XcbConnection::Subscription subscription_;
};
