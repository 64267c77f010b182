/*
 * Samples Control, C and the idle time from the X server on request, and keeps a short history of
 * Control from events in between. The constructor finds out which extensions the server has,
 * subscribes to the connection's events and starts following Control through XKB; what is missing
 * leaves its optional member empty and the code that needs it is skipped. handle() feeds the
 * history, which modifierDownAtCopy() reads without asking the server, while capture() makes round
 * trips. Key codes are looked up on first use and dropped when the key map changes. Two clocks are
 * in use and must not be mixed: server times for Control's holds, the injected clock for raw key
 * events.
 */
#include "linux/x11/X11KeyboardState.h"

#include "linux/x11/XcbReply.h"

#include <xcb/screensaver.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
// The XKB header names a member after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

// The master pointer of a server that has not assigned this client one.
constexpr xcb_input_device_id_t firstMasterPointer = 2;

// Several keys may carry one keysym, so a list is returned; it is empty when no key has it. The
// library's array ends with XCB_NO_SYMBOL and is freed with the owning pointer.
std::vector<xcb_keycode_t> keyCodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym)
{
    std::vector<xcb_keycode_t> codes;
    const auto found = ownedXcbReply(xcb_key_symbols_get_keycode(symbols, keysym));
    for (const xcb_keycode_t* code = found.get(); code != nullptr && *code != XCB_NO_SYMBOL; ++code) {
        codes.push_back(*code);
    }
    return codes;
}

// The key map has one bit per keycode: code 38 is bit 6 of byte 4. An empty list counts as not
// down.
bool isDown(const xcb_query_keymap_reply_t& keymap, const std::vector<xcb_keycode_t>& codes)
{
    return std::ranges::any_of(
        codes, [&keymap](xcb_keycode_t code) { return (keymap.keys[code / 8] & (1U << (code % 8))) != 0; });
}

// Server times wrap at 32 bits: they are compared by their difference.
bool notAfter(xcb_timestamp_t earlier, xcb_timestamp_t later)
{
    // The unsigned difference read as signed gives the order across a wrap: from 4294967286 to 20
    // is 30, so the first is earlier. This holds for times less than 2^31 ms, about 24 days,
    // apart.
    return static_cast<std::int32_t>(later - earlier) >= 0;
}

double secondsSince(Clock::Instant start, Clock::Instant now)
{
    return std::max(0.0, std::chrono::duration<double>(now - start).count());
}

} // namespace

X11KeyboardState::X11KeyboardState(XcbConnection& connection, const Clock& clock)
    : connection_(connection), clock_(clock), keySymbols_(xcb_key_symbols_alloc(connection.get()))
{
    auto* x = connection_.get();
    if (const auto* input = xcb_get_extension_data(x, &xcb_input_id); input && input->present) {
        xcb_generic_error_t* error = nullptr;
        const auto version =
            ownedXcbReply(xcb_input_xi_query_version_reply(x, xcb_input_xi_query_version(x, 2, 2), &error));
        // Another part of the process announced a later version first: XInput 2 is there.
        const bool announcedLater = error && error->error_code == XCB_VALUE;
        // The error is the caller's to free, so its code is read into announcedLater first.
        std::free(error);
        if ((version && version->major_version >= 2) || announcedLater) {
            inputOpcode_ = input->major_opcode;
        }
    }
    if (const auto* screenSaver = xcb_get_extension_data(x, &xcb_screensaver_id); screenSaver && screenSaver->present) {
        hasScreenSaver_ = true;
    }
    // Subscribed before followControl() selects XKB events, so that a handler is in place when
    // they start.
    subscription_ = connection_.subscribe([this](const xcb_generic_event_t& event) { handle(event); });
    followControl();
}

X11KeyboardState::~X11KeyboardState()
{
    // The connection outlives this object, and its event selections would outlive it too unless
    // they are withdrawn here.
    if (followsKeyEvents_) {
        selectRawKeyEvents(false);
    }
    if (xkbEvent_) {
        selectModifierState(false);
    }
    xcb_key_symbols_free(keySymbols_);
}

DoubleCopyInputEvidence X11KeyboardState::capture()
{
    // After a change of the key map this asks the server for the modifier mapping, so it is done
    // before the batch of requests below.
    const auto& codes = keyCodes();
    auto* x = connection_.get();
    const auto root = connection_.rootWindow();

    // Every request first, then the replies: one wait for all of them.
    const auto pointerCookie = xcb_query_pointer(x, root);
    std::optional<xcb_input_xi_query_pointer_cookie_t> inputPointerCookie;
    if (inputOpcode_) {
        inputPointerCookie = xcb_input_xi_query_pointer(x, root, masterPointer());
    }
    const auto keymapCookie = xcb_query_keymap(x);
    std::optional<xcb_screensaver_query_info_cookie_t> idleCookie;
    if (hasScreenSaver_) {
        idleCookie = xcb_screensaver_query_info(x, root);
    }

    DoubleCopyInputEvidence evidence;
    // A request that fails leaves its part of the evidence at its default; the others are still
    // used.
    if (const auto pointer = ownedXcbReply(xcb_query_pointer_reply(x, pointerCookie, nullptr))) {
        evidence.appKitCommandActive = (pointer->mask & XCB_MOD_MASK_CONTROL) != 0;
    }
    if (inputPointerCookie) {
        if (const auto pointer = ownedXcbReply(xcb_input_xi_query_pointer_reply(x, *inputPointerCookie, nullptr))) {
            // Servers leave the effective field empty; it is the union of the other three.
            const auto& mods = pointer->mods;
            const auto effective = mods.effective | mods.base | mods.latched | mods.locked;
            evidence.quartzCommandActive = (effective & XCB_MOD_MASK_CONTROL) != 0;
        }
    }
    if (const auto keymap = ownedXcbReply(xcb_query_keymap_reply(x, keymapCookie, nullptr))) {
        evidence.cKeyPressed = isDown(*keymap, codes.c);
        evidence.leftCommandPressed = isDown(*keymap, codes.controlLeft);
        evidence.rightCommandPressed = isDown(*keymap, codes.controlRight);
    }
    // Without the screen saver extension the idle time is unknown and reads as none.
    double idleSeconds = 0;
    if (idleCookie) {
        if (const auto info = ownedXcbReply(xcb_screensaver_query_info_reply(x, *idleCookie, nullptr))) {
            idleSeconds = info->ms_since_user_input / 1000.0;
        }
    }
    const auto now = clock_.now();
    // The timed value needs both following and an event seen since it began; otherwise the
    // session's idle time stands in, 250 ms reading as 0.25 s.
    evidence.secondsSinceLastKeyDown =
        followsKeyEvents_ && lastKeyDown_ ? secondsSince(*lastKeyDown_, now) : idleSeconds;
    evidence.secondsSinceLastFlagsChanged =
        followsKeyEvents_ && lastFlagsChanged_ ? secondsSince(*lastFlagsChanged_, now) : idleSeconds;
    return evidence;
}

// Answers from the recorded holds of Control, first the one still going on, then the finished
// ones. Without XKB there is no record and the answer is false.
bool X11KeyboardState::modifierDownAtCopy(const PublicationInputTimes& times) const
{
    if (!xkbEvent_) {
        return false;
    }
    // An unknown press time means Control was already down when following began, so it counts as
    // before the copy.
    if (controlDown_ && (!controlPressedAt_ || notAfter(*controlPressedAt_, times.copiedAt))) {
        return true;
    }
    return std::ranges::any_of(controlHolds_, [&times](const ControlHold& hold) {
        // Both ends count: a hold from 900 to 1050 covers a copy at 1000.
        const bool heldAtCopy =
            (!hold.pressedAt || notAfter(*hold.pressedAt, times.copiedAt)) && notAfter(times.copiedAt, hold.releasedAt);
        // Released at 950 and announced at 1020 is 70 ms and counts; announced at 1051 is 101 ms
        // and does not. The order is tested first, since the unsigned difference is meaningful
        // only for a release that came no later than the announcement.
        const bool releasedJustBefore = notAfter(hold.releasedAt, times.announcedAt)
                                        && times.announcedAt - hold.releasedAt <= releaseWindowMilliseconds;
        return heldAtCopy || releasedJustBefore;
    });
}

void X11KeyboardState::followControl()
{
    auto* x = connection_.get();
    const auto* xkb = xcb_get_extension_data(x, &xcb_xkb_id);
    if (!xkb || !xkb->present) {
        return;
    }
    const auto use = ownedXcbReply(xcb_xkb_use_extension_reply(
        x, xcb_xkb_use_extension(x, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported) {
        return;
    }
    // Set before the selection, because selectModifierState() clears it again when the server
    // refuses.
    xkbEvent_ = xkb->first_event;
    selectModifierState(true);
    // Read after the events are selected: a change in between arrives as an event instead of being
    // missed. If Control is already down here, its press time stays unknown.
    const auto state =
        ownedXcbReply(xcb_xkb_get_state_reply(x, xcb_xkb_get_state(x, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    controlDown_ = state && (state->mods & XCB_MOD_MASK_CONTROL) != 0;
}

void X11KeyboardState::selectModifierState(bool enabled)
{
    // Only changes of the modifier state: no event for any other key. Once a connection
    // uses XKB the server sends it no core mapping notifications (to no subscriber of the
    // shared connection), so XKB's own tell when the key map changes.
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    // The affect fields name the bits to change and the other fields their new values, so
    // disabling passes the same affect bits with zero values.
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = enabled ? std::uint16_t(XCB_XKB_NKN_DETAIL_KEYCODES) : std::uint16_t(0);
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;
    details.stateDetails = enabled ? std::uint16_t(XCB_XKB_STATE_PART_MODIFIER_STATE) : std::uint16_t(0);
    constexpr std::uint16_t events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    auto* x = connection_.get();
    // The checked request waits for the server's verdict. A refusal while enabling clears
    // xkbEvent_, which turns off both the handling of XKB events and modifierDownAtCopy(); while
    // disabling it changes nothing.
    auto* error = xcb_request_check(x, xcb_xkb_select_events_aux_checked(x, XCB_XKB_ID_USE_CORE_KBD, events, 0, 0,
                                                                         mapParts, enabled ? mapParts : 0, &details));
    if (error && enabled) {
        xkbEvent_.reset();
    }
    std::free(error);
}

void X11KeyboardState::setFollowsKeyEvents(bool enabled)
{
    // Without XInput 2 following stays off, so followsKeyEvents_ being true implies that
    // inputOpcode_ has a value; handle() relies on this.
    if (enabled == followsKeyEvents_ || !inputOpcode_) {
        return;
    }
    // Times from an earlier spell of following must not be taken for recent ones; capture() uses
    // the idle time until new events come.
    lastKeyDown_.reset();
    lastFlagsChanged_.reset();
    followsKeyEvents_ = enabled;
    selectRawKeyEvents(enabled);
}

// Asked once and then remembered, even when the answer was the fallback.
xcb_input_device_id_t X11KeyboardState::masterPointer()
{
    if (!masterPointer_) {
        auto* x = connection_.get();
        const auto reply = ownedXcbReply(
            xcb_input_xi_get_client_pointer_reply(x, xcb_input_xi_get_client_pointer(x, XCB_NONE), nullptr));
        masterPointer_ = reply && reply->set ? reply->deviceid : firstMasterPointer;
    }
    return *masterPointer_;
}

const X11KeyboardState::KeyCodes& X11KeyboardState::keyCodes()
{
    if (!keyCodes_) {
        KeyCodes codes{
            .c = keyCodesOf(keySymbols_, XK_c),
            .controlLeft = keyCodesOf(keySymbols_, XK_Control_L),
            .controlRight = keyCodesOf(keySymbols_, XK_Control_R),
            .modifiers = {},
        };
        auto* x = connection_.get();
        if (const auto mapping =
                ownedXcbReply(xcb_get_modifier_mapping_reply(x, xcb_get_modifier_mapping(x), nullptr))) {
            const auto* begin = xcb_get_modifier_mapping_keycodes(mapping.get());
            const auto* end = begin + xcb_get_modifier_mapping_keycodes_length(mapping.get());
            // The mapping has a fixed number of slots per modifier and fills unused ones with 0,
            // which is no keycode.
            std::copy_if(begin, end, std::back_inserter(codes.modifiers), [](xcb_keycode_t code) { return code != 0; });
        }
        keyCodes_ = std::move(codes);
    }
    return *keyCodes_;
}

void X11KeyboardState::handle(const xcb_generic_event_t& event)
{
    const auto type = event.response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY) {
        // A copy, because the library takes a pointer to a mutable event.
        auto mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        xcb_refresh_keyboard_mapping(keySymbols_, &mapping);
        keyCodes_.reset();
        return;
    }
    if (xkbEvent_ && type == *xkbEvent_) {
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        if (notify.xkbType == XCB_XKB_MAP_NOTIFY || notify.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
            // XKB's notification is not the core event that xcb_refresh_keyboard_mapping()
            // expects, so the symbol table is replaced as a whole.
            xcb_key_symbols_free(keySymbols_);
            keySymbols_ = xcb_key_symbols_alloc(connection_.get());
            keyCodes_.reset();
            return;
        }
        const bool down = (notify.mods & XCB_MOD_MASK_CONTROL) != 0;
        // Changes of other modifiers arrive here too. Letting them through while Control is held
        // would overwrite its press time with a later one.
        if (notify.xkbType != XCB_XKB_STATE_NOTIFY || down == controlDown_) {
            return;
        }
        controlDown_ = down;
        if (down) {
            controlPressedAt_ = notify.time;
        } else {
            // The press time moves into the finished hold and is then cleared, so that it cannot
            // be taken for the next hold's. A ninth hold pushes out the oldest.
            controlHolds_.push_back(ControlHold{.pressedAt = controlPressedAt_, .releasedAt = notify.time});
            controlPressedAt_.reset();
            while (controlHolds_.size() > rememberedHolds) {
                controlHolds_.pop_front();
            }
        }
        return;
    }
    if (type != XCB_GE_GENERIC || !followsKeyEvents_) {
        return;
    }
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Generic events of different extensions share one type; the major opcode tells whose
    // event_type this is.
    if (generic.extension != *inputOpcode_
        || (generic.event_type != XCB_INPUT_RAW_KEY_PRESS && generic.event_type != XCB_INPUT_RAW_KEY_RELEASE)) {
        return;
    }
    // Press and release have the same layout, so one cast serves both.
    const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
    const auto& modifiers = keyCodes().modifiers;
    const bool isModifier = std::ranges::find(modifiers, raw.detail) != modifiers.end();
    // A modifier counts on press and on release, since either changes the flags; another key
    // counts on press alone.
    if (isModifier) {
        lastFlagsChanged_ = clock_.now();
    } else if (generic.event_type == XCB_INPUT_RAW_KEY_PRESS) {
        lastKeyDown_ = clock_.now();
    }
}

void X11KeyboardState::selectRawKeyEvents(bool enabled)
{
    // The request reads the mask bits directly behind the header, so the two must stay adjacent.
    // mask_len counts 32-bit words, and a zero mask ends the selection.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{
        .head = {.deviceid = XCB_INPUT_DEVICE_ALL_MASTER, .mask_len = 1},
        .bits = enabled ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE)
                        : 0U,
    };
    auto* x = connection_.get();
    // XInput 2 delivers raw events to selections on a root window, whichever window has the focus.
    std::free(xcb_request_check(x, xcb_input_xi_select_events_checked(x, connection_.rootWindow(), 1, &mask.head)));
}
