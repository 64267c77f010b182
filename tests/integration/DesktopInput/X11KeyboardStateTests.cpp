/*
 * Presses real keys on a private Xvfb server through xdotool and checks what the keyboard state
 * reports about them. Since xdotool is another client, tests poll with `captureUntil`, which also
 * dispatches the X events that arrived, before they compare fields. Two clocks are involved: a
 * manual one for the ages of followed key events, and the server's own timestamps for judging
 * whether Control was down at a copy. The server is shared between tests, so held keys and changed
 * mappings have to be undone.
 */
#include "linux/x11/X11KeyboardState.h"
#include "linux/x11/XcbConnection.h"

#include "fake/ManualClock.h"

#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a member after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

XvfbServer& keyboardServer()
{
    // One server serves the whole process, which is why a key left down or a remapped key would
    // disturb later tests.
    static XvfbServer instance;
    return instance;
}

class X11KeyboardStateTest : public testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so `keyCode` can still use `connection`.
    void TearDown() override
    {
        // Leaves no key down for the next test.
        xdotool({"keyup", "Control_L", keyCode(XK_Control_R), "c"});
    }

    // Gives the first key code that produces the keysym, as decimal text for xdotool, or an empty
    // string if there is none. The symbol table is allocated anew on each call; both it and the
    // returned code array belong to the caller and are freed here.
    std::string keyCode(xcb_keysym_t keysym)
    {
        auto* symbols = xcb_key_symbols_alloc(connection.get());
        auto* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const std::string code = codes ? std::to_string(codes[0]) : "";
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    // Returns void because the ASSERT macros require it. A failed assertion leaves only this
    // helper, so the calling test goes on.
    static void xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        ASSERT_EQ(keyboardServer().run(arguments), 0);
    }

    // Samples until `condition` holds: the server applies another client's input in its
    // own time.
    DoubleCopyInputEvidence captureUntil(const std::function<bool(const DoubleCopyInputEvidence&)>& condition)
    {
        // The first sample is taken without a delay. After that come up to 1000 rounds of 10 ms,
        // so a condition that stays false costs at least 10 seconds, then records a failure and
        // still returns the last sample.
        auto evidence = keyboard.capture();
        for (int attempt = 0; attempt < 1000 && !condition(evidence); ++attempt) {
            std::this_thread::sleep_for(10ms);
            // What the event loop does before it waits: events read along with replies
            // are not announced by the socket again.
            QCoreApplication::processEvents();
            connection.dispatchPending();
            evidence = keyboard.capture();
        }
        EXPECT_TRUE(condition(evidence));
        // The input's events came before the reply that showed it.
        connection.dispatchPending();
        return evidence;
    }

    // The server's time now, from a property change on a window of a connection of its own.
    xcb_timestamp_t serverTime()
    {
        // Connected on first use and then reused, so tests that don't ask for the time open no
        // second connection.
        if (!timeConnection) {
            timeConnection = xcb_connect(keyboardServer().display().c_str(), nullptr);
            timeWindow = xcb_generate_id(timeConnection);
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_create_window(timeConnection, XCB_COPY_FROM_PARENT, timeWindow,
                              xcb_setup_roots_iterator(xcb_get_setup(timeConnection)).data->root, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        }
        // Appending zero bytes leaves the property's content alone, yet the server still reports a
        // property change, and that event carries its current timestamp.
        xcb_change_property(timeConnection, XCB_PROP_MODE_APPEND, timeWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        // Without this the request could stay in the output buffer while the loop below waits for
        // an event it has not yet caused.
        xcb_flush(timeConnection);
        // A null event means the connection broke, which ends the loop and leads to the recorded
        // failure below.
        while (auto* event = xcb_wait_for_event(timeConnection)) {
            // The top bit only marks events sent by another client, so it is masked off before the
            // type is compared.
            const bool isTime = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            // The time is read before the event is freed.
            const auto time = isTime ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (isTime) {
                return time;
            }
        }
        ADD_FAILURE() << "lost the connection that tells the time";
        return 0;
    }

    ~X11KeyboardStateTest() override
    {
        // Still null when the test never called `serverTime`.
        if (timeConnection) {
            xcb_disconnect(timeConnection);
        }
    }

    xcb_connection_t* timeConnection = nullptr;
    xcb_window_t timeWindow = XCB_WINDOW_NONE;
    XcbConnection connection{keyboardServer().display()};
    ManualClock clock;
    // Built from `connection` and `clock`, so it must stay declared after both.
    X11KeyboardState keyboard{connection, clock};
};

} // namespace

// Control fills the fields named after Command here. One run uses the left key and one the right,
// and the side flags must tell them apart while the two general flags react to either.
TEST_F(X11KeyboardStateTest, ControlShowsInEveryModifierSignal)
{
    struct Case {
        std::string key;
        bool left;
    };
    // By key code: xdotool presses Control_L along with the keysym Control_R.
    for (const auto& [key, left] : {Case{"Control_L", true}, Case{keyCode(XK_Control_R), false}}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(keyboard.capture().indicatesCopyShortcut());

        xdotool({"keydown", key});
        // Waits for one flag only; the other fields are then checked on that same sample, so they
        // must have changed together with it.
        const auto down = captureUntil([](const auto& evidence) { return evidence.appKitCommandActive; });
        EXPECT_TRUE(down.quartzCommandActive);
        EXPECT_EQ(down.leftCommandPressed, left);
        EXPECT_EQ(down.rightCommandPressed, !left);
        EXPECT_FALSE(down.cKeyPressed);

        xdotool({"keyup", key});
        const auto up = captureUntil([](const auto& evidence) { return !evidence.appKitCommandActive; });
        EXPECT_FALSE(up.quartzCommandActive);
        EXPECT_FALSE(up.leftCommandPressed);
        EXPECT_FALSE(up.rightCommandPressed);
    }
}

TEST_F(X11KeyboardStateTest, TheCKeyAloneIsNoCopyShortcut)
{
    xdotool({"keydown", "c"});
    const auto down = captureUntil([](const auto& evidence) { return evidence.cKeyPressed; });
    EXPECT_FALSE(down.indicatesCopyShortcut());

    xdotool({"keydown", "Control_L"});
    // C is still held from before, so both keys are down in this sample.
    EXPECT_TRUE(captureUntil([](const auto& evidence) { return evidence.leftCommandPressed; }).cKeyPressed);

    xdotool({"keyup", "c", "Control_L"});
    // Waits for both releases, since a sample could fall between them.
    captureUntil([](const auto& evidence) { return !evidence.cKeyPressed && !evidence.leftCommandPressed; });
}

// Without following key events, both durations are expected to be one and the same idle time. It
// grows in real time while nothing is typed, and a single Shift press makes it drop; the manual
// clock is not moved at all.
TEST_F(X11KeyboardStateTest, DurationsAreTheIdleTimeThatInputResets)
{
    const auto first = keyboard.capture();
    EXPECT_EQ(first.secondsSinceLastKeyDown, first.secondsSinceLastFlagsChanged);
    const auto later = captureUntil(
        [&first](const auto& evidence) { return evidence.secondsSinceLastKeyDown > first.secondsSinceLastKeyDown; });
    EXPECT_EQ(later.secondsSinceLastKeyDown, later.secondsSinceLastFlagsChanged);

    xdotool({"key", "shift"});
    captureUntil(
        [&later](const auto& evidence) { return evidence.secondsSinceLastKeyDown < later.secondsSinceLastKeyDown; });
}

// Control goes down, and 3 s later C does; after 2 s more the ages are 2 for the key press and 3 +
// 2 = 5 for the modifier. One further second and the release of Control give 2 + 1 = 3 and 0.
TEST_F(X11KeyboardStateTest, FollowingKeyEventsTimesKeyPressesAndModifierChanges)
{
    clock.advance(100s);
    keyboard.setFollowsKeyEvents(true);

    xdotool({"keydown", "Control_L"});
    // The wait has to come before the clock moves: it takes in the key event at the current manual
    // time, from which the ages below are counted.
    captureUntil([](const auto& evidence) { return evidence.leftCommandPressed; });
    clock.advance(3s);
    EXPECT_EQ(keyboard.capture().secondsSinceLastFlagsChanged, 3);

    xdotool({"keydown", "c"});
    captureUntil([](const auto& evidence) { return evidence.cKeyPressed; });
    clock.advance(2s);
    auto evidence = keyboard.capture();
    EXPECT_EQ(evidence.secondsSinceLastKeyDown, 2);
    EXPECT_EQ(evidence.secondsSinceLastFlagsChanged, 5);

    // Releasing a key that is no modifier changes neither time.
    xdotool({"keyup", "c"});
    captureUntil([](const auto& evidence) { return !evidence.cKeyPressed; });
    evidence = keyboard.capture();
    EXPECT_EQ(evidence.secondsSinceLastKeyDown, 2);
    EXPECT_EQ(evidence.secondsSinceLastFlagsChanged, 5);

    clock.advance(1s);
    xdotool({"keyup", "Control_L"});
    captureUntil([](const auto& evidence) { return !evidence.leftCommandPressed; });
    evidence = keyboard.capture();
    EXPECT_EQ(evidence.secondsSinceLastKeyDown, 3);
    EXPECT_EQ(evidence.secondsSinceLastFlagsChanged, 0);

    // Back to the session's idle time, which the manual clock knows nothing of.
    keyboard.setFollowsKeyEvents(false);
    clock.advance(1000s);
    evidence = keyboard.capture();
    EXPECT_EQ(evidence.secondsSinceLastKeyDown, evidence.secondsSinceLastFlagsChanged);
    // Counted on the manual clock, the ages would now be at least 1000, so a smaller value shows
    // that they come from elsewhere.
    EXPECT_LT(evidence.secondsSinceLastKeyDown, 1000);
}

TEST_F(X11KeyboardStateTest, NoKeyEventReachesTheProcessUnlessFollowing)
{
    int keyEvents = 0;
    const auto subscription = connection.subscribe([&keyEvents](const xcb_generic_event_t& event) {
        // Clears the bit that marks sent events, then counts generic events, the type that
        // extensions such as XInput 2 use for theirs.
        keyEvents += (event.response_type & ~0x80) == XCB_GE_GENERIC ? 1 : 0;
    });
    xdotool({"keydown", "c"});
    captureUntil([](const auto& evidence) { return evidence.cKeyPressed; });
    xdotool({"keyup", "c"});
    captureUntil([](const auto& evidence) { return !evidence.cKeyPressed; });
    EXPECT_EQ(keyEvents, 0);

    keyboard.setFollowsKeyEvents(true);
    xdotool({"keydown", "c"});
    captureUntil([](const auto& evidence) { return evidence.cKeyPressed; });
    // `captureUntil` dispatches pending events before it returns, so the counter is up to date
    // here.
    EXPECT_GT(keyEvents, 0);

    keyboard.setFollowsKeyEvents(false);
    // Reset after following is switched off, so only what arrives from then on is counted.
    keyEvents = 0;
    xdotool({"keyup", "c"});
    captureUntil([](const auto& evidence) { return !evidence.cKeyPressed; });
    EXPECT_EQ(keyEvents, 0);
}

TEST_F(X11KeyboardStateTest, FollowsAChangedKeyboardMapping)
{
    auto* x = connection.get();
    // `std::stoi` throws on an empty string, so this relies on the keyboard having a key for C.
    const auto originalCode = static_cast<xcb_keycode_t>(std::stoi(keyCode(XK_c)));
    const xcb_keycode_t otherCode = 200;
    // Returns a key code's keysyms together with the row's width, which is needed to write the
    // same row back. The keysyms live inside the reply and are copied out before it is freed.
    const auto rowsOf = [x](xcb_keycode_t code) {
        auto* reply = xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, code, 1), nullptr);
        std::vector<xcb_keysym_t> row(xcb_get_keyboard_mapping_keysyms(reply),
                                      xcb_get_keyboard_mapping_keysyms(reply)
                                          + xcb_get_keyboard_mapping_keysyms_length(reply));
        const auto perKeyCode = reply->keysyms_per_keycode;
        std::free(reply);
        return std::pair(row, perKeyCode);
    };
    const auto setRow = [x](xcb_keycode_t code, const std::vector<xcb_keysym_t>& row, std::uint8_t perKeyCode) {
        xcb_change_keyboard_mapping(x, 1, code, perKeyCode, row.data());
    };
    // Both rows are saved before anything is changed, because the end of the test writes them
    // back.
    const auto [originalRow, perKeyCode] = rowsOf(originalCode);
    const auto [otherRow, otherPerKeyCode] = rowsOf(otherCode);
    // Samples once under the old mapping, so that what follows tests a change and not a first
    // reading.
    ASSERT_FALSE(keyboard.capture().cKeyPressed);

    // The C key moves to another key code.
    setRow(otherCode, originalRow, perKeyCode);
    // Blanks the old key, leaving the other key code as the one that carries its symbols.
    setRow(originalCode, std::vector<xcb_keysym_t>(perKeyCode, XCB_NO_SYMBOL), perKeyCode);
    xdotool({"keydown", std::to_string(otherCode)});
    captureUntil([](const auto& evidence) { return evidence.cKeyPressed; });
    xdotool({"keyup", std::to_string(otherCode)});
    captureUntil([](const auto& evidence) { return !evidence.cKeyPressed; });

    // The mapping belongs to the shared server and would otherwise stay changed for later tests.
    setRow(originalCode, originalRow, perKeyCode);
    setRow(otherCode, otherRow, otherPerKeyCode);
    // The change requests wait for no reply, so they are pushed out explicitly.
    connection.flush();
}

TEST_F(X11KeyboardStateTest, ControlCountsWhenHeldAtTheCopyOrLetGoJustBeforeTheAnnouncement)
{
    // One millisecond before a time read ahead of the press, so it lies before the press even if
    // the two share a millisecond.
    const auto beforePress = serverTime() - 1;
    xdotool({"keydown", "Control_L"});
    captureUntil([](const auto& evidence) { return evidence.leftCommandPressed; });
    const auto held = serverTime();
    // Together with `released` this brackets the release, whose exact server time the test does
    // not know.
    const auto beforeRelease = serverTime();
    xdotool({"keyup", "Control_L"});
    captureUntil([](const auto& evidence) { return !evidence.leftCommandPressed; });
    const auto released = serverTime();

    struct Case {
        const char* name;
        PublicationInputTimes times;
        bool counts;
    };
    // The first case counts through the copy time alone, although the announcement comes 1000 ms
    // after the release. The third is past the window wherever the release fell, because
    // `released` is the latest it can have been.
    std::vector<Case> cases{
        {"copied while held", {.copiedAt = held, .announcedAt = released + 1000}, true},
        {"copied before the press", {.copiedAt = beforePress, .announcedAt = beforePress}, false},
        {"announced too long after the release",
         {.copiedAt = beforePress, .announcedAt = released + X11KeyboardState::releaseWindowMilliseconds + 1},
         false},
    };
    // The release fell between the two times: known to be within the window only when they are close.
    if (released - beforeRelease <= X11KeyboardState::releaseWindowMilliseconds) {
        // With an assumed window of 50, a bracket from 1000 to 1030 and an announcement at 1050,
        // the release lies 20 to 50 before it, inside the window either way. A bracket wider than
        // the window could put the release after the announcement.
        cases.push_back(
            {"announced just after the release",
             {.copiedAt = beforePress, .announcedAt = beforeRelease + X11KeyboardState::releaseWindowMilliseconds},
             true});
    }
    for (const auto& [name, times, counts] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(keyboard.modifierDownAtCopy(times), counts);
    }
}

TEST_F(X11KeyboardStateTest, OnlyModifierChangesReachTheProcessWhenNotFollowingKeyEvents)
{
    const auto* xkb = xcb_get_extension_data(connection.get(), &xcb_xkb_id);
    // Stops the test here if the extension is absent, since the callback below reads `xkb`.
    ASSERT_TRUE(xkb && xkb->present);
    int stateEvents = 0;
    const auto subscription = connection.subscribe([&stateEvents, xkb](const xcb_generic_event_t& event) {
        // XKB events share a single event type, the extension's first event number, which the
        // server assigns at run time.
        stateEvents += (event.response_type & ~0x80) == xkb->first_event ? 1 : 0;
    });
    xdotool({"keydown", "c"});
    captureUntil([](const auto& evidence) { return evidence.cKeyPressed; });
    xdotool({"keyup", "c"});
    captureUntil([](const auto& evidence) { return !evidence.cKeyPressed; });
    // Pressing and releasing C changes no modifier, so neither may produce an event; the Control
    // press below must.
    EXPECT_EQ(stateEvents, 0);

    xdotool({"keydown", "Control_L"});
    captureUntil([](const auto& evidence) { return evidence.leftCommandPressed; });
    EXPECT_GT(stateEvents, 0);
}
