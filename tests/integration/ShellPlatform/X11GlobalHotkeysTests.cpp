/*
 * Drives global shortcuts against an Xvfb server: the fixture starts the server, opens a
 * connection and builds the keyboard mapping, the X11 registrar and the controller on it. Key
 * presses come from xdotool, pass through the server's grabs and the Qt event loop, and end as
 * labels in `presses`, which the tests compare. Further connections stand for other programs that
 * hold a grab or edit the key map. The server orders requests only within one connection, so a
 * round trip on the shortcuts' connection comes before a check made from another one.
 */
#include "TarrowKit/System/HotkeyController.h"
#include "linux/BootTimeClock.h"
#include "linux/x11/X11GlobalHotkeys.h"
#include "linux/x11/X11KeyboardMapping.h"
#include "linux/x11/X11KeyboardState.h"
#include "linux/x11/XcbConnection.h"

#include "XvfbServer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// These are the key codes that the hotkey API takes, not X keycodes; the tests look the X keycodes
// up in the mapping.
constexpr std::uint32_t space = 49;
constexpr std::uint32_t k = 40;
constexpr std::uint32_t j = 38;
constexpr std::uint32_t ctrlAlt = 0x900;
constexpr std::uint32_t altOnly = 0x800;
// The X protocol's BadAccess error, which the server returns when another client already holds the
// same key and modifier grab.
constexpr std::int32_t badAccess = 10;
constexpr std::uint32_t keysymK = 'k';

void runEventsFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the event loop until `done` holds or the limit passes. The condition is asked once more
// after the loop, so one that comes true in the last round still counts.
template <typename Done>
bool hotkeysWaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Grabs on another connection, as another program holding a shortcut would.
std::int32_t grabElsewhere(XcbConnection& other, xcb_keycode_t keycode, std::uint16_t modifiers)
{
    // xcb_request_check waits for the server's verdict, so the grab is in force, or refused,
    // before this returns. No error becomes 0; otherwise the X error code comes back, such as 10
    // for a grab held elsewhere. The grab lasts only while `other` stays connected.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(other.get(), xcb_grab_key_checked(other.get(), 1, other.rootWindow(), modifiers, keycode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
        &std::free);
    return error ? error->error_code : 0;
}

class X11GlobalHotkeysTests : public testing::Test {
protected:
    explicit X11GlobalHotkeysTests(XvfbServer::Options options = {}) : server(options) {}

    // Types with xdotool while the event loop runs, then hands out the presses: xdotool's
    // requests were handled before it ended, so its key events reach the shortcuts'
    // connection before the answer to a request made now.
    void type(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        // The callback keeps the event loop turning while xdotool runs. A failed assertion leaves
        // only this helper, not the test that called it.
        ASSERT_EQ(server.run(arguments, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }), 0);
        syncShortcutsConnection();
        // Waiting for the reply can read key events from the socket into xcb's own queue. The
        // socket then has nothing left to signal, so the queue is emptied by hand.
        connection.dispatchPending();
        runEventsFor(std::chrono::milliseconds(50));
    }

    HotkeyController::Handler count(std::string label)
    {
        return [this, label = std::move(label)] { presses.push_back(label); };
    }

    // Replaces the keysyms of `keycode` (on a connection of the test's own).
    void setKeysyms(xcb_keycode_t keycode, std::vector<xcb_keysym_t> keysyms)
    {
        XcbConnection editor(server.display());
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(editor.get(), xcb_get_keyboard_mapping(editor.get(), keycode, 1), nullptr),
            &std::free);
        ASSERT_TRUE(reply);
        // The request must carry exactly keysyms_per_keycode entries. Short lists are padded: at a
        // width of 7, {'k', 'K'} becomes those two and five XCB_NO_SYMBOL, and an empty list
        // clears the key.
        keysyms.resize(reply->keysyms_per_keycode, XCB_NO_SYMBOL);
        ASSERT_EQ(xcb_request_check(editor.get(),
                                    xcb_change_keyboard_mapping_checked(editor.get(), 1, keycode,
                                                                        reply->keysyms_per_keycode, keysyms.data())),
                  nullptr);
    }

    void remapThenRemoveK();

    // Waits until the server has handled every request of the shortcuts' connection: requests
    // of two connections reach it in no set order.
    void syncShortcutsConnection()
    {
        // The focus itself is of no interest. The server handles one connection's requests in
        // order, so this reply proves that the earlier ones are done; free accepts a null reply.
        std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    }

    // A keycode that types nothing.
    xcb_keycode_t spareKeycode() const
    {
        // X keycodes run from 8 to 255, so 0 can mean that none is free; callers check for it
        // before they use the result.
        for (int keycode = 255; keycode >= 8; --keycode) {
            const std::vector<std::uint32_t> bases = mapping.groupBaseKeysyms(static_cast<std::uint32_t>(keycode));
            if (bases.empty()) {
                return static_cast<xcb_keycode_t>(keycode);
            }
        }
        return 0;
    }

    // Declaration order matters: the connection needs the running server's display, and the
    // mapping, registrar and controller each need what stands above them. Destruction runs the
    // other way, so the server goes last.
    XvfbServer server;
    XcbConnection connection{server.display()};
    X11KeyboardMapping mapping{connection};
    X11GlobalHotkeys hotkeys{&connection, &mapping};
    HotkeyController controller{hotkeys};
    std::vector<std::string> presses;
};

TEST_F(X11GlobalHotkeysTests, APressAndAKeyHeldOverASecondEachFireOnceWithOrWithoutLocks)
{
    ASSERT_EQ(controller.registerHotkey("toggle", k, ctrlAlt, count("toggle")), 0);
    const auto firings = [&](std::vector<std::string> keys) {
        const std::size_t before = presses.size();
        type(std::move(keys));
        return presses.size() - before;
    };

    EXPECT_EQ(firings({"key", "ctrl+alt+k"}), 1u);
    // xdotool chains its commands: the keys go down, stay down for 1.2 s and come up, while the
    // server's auto-repeat sends further presses.
    EXPECT_EQ(firings({"keydown", "ctrl+alt+k", "sleep", "1.2", "keyup", "ctrl+alt+k"}), 1u)
        << "a held key repeats without firing again";
    // Control or Alt alone, no modifier, and Shift on top of both must all fail to match.
    EXPECT_EQ(firings({"key", "alt+k", "ctrl+k", "k", "ctrl+alt+shift+k"}), 0u);

    // The locks stay on in the server between calls, so the steps give NumLock, then both, then
    // CapsLock alone. X matches a grab's modifiers exactly, locks included, so a grab for plain
    // Ctrl+Alt would miss all three.
    type({"key", "Num_Lock"});
    EXPECT_EQ(firings({"key", "ctrl+alt+k"}), 1u) << "NumLock on";
    type({"key", "Caps_Lock"});
    EXPECT_EQ(firings({"key", "ctrl+alt+k"}), 1u) << "NumLock and CapsLock on";
    type({"key", "Num_Lock"});
    EXPECT_EQ(firings({"key", "ctrl+alt+k"}), 1u) << "CapsLock on";
}

TEST_F(X11GlobalHotkeysTests, AShortcutAnotherProgramHoldsIsRefusedAndTheOldOneKeepsFiring)
{
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, count("space")), 0);
    const std::vector<std::uint8_t> keycodesOfK = mapping.keycodesProducing(keysymK);
    ASSERT_FALSE(keycodesOfK.empty());
    XcbConnection other(server.display());
    constexpr std::uint16_t xCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    ASSERT_EQ(grabElsewhere(other, keycodesOfK.front(), xCtrlAlt), 0);

    EXPECT_EQ(controller.registerHotkey("toggle", k, ctrlAlt, count("k")), badAccess);
    // The refused attempt kept none of its grabs: the other program may take the CapsLock one.
    syncShortcutsConnection();
    EXPECT_EQ(grabElsewhere(other, keycodesOfK.front(), xCtrlAlt | XCB_MOD_MASK_LOCK), 0);
    type({"key", "ctrl+alt+space"});
    EXPECT_EQ(presses, (std::vector<std::string>{"space"}));

    // An accepted rebind silences the old combination.
    ASSERT_EQ(controller.registerHotkey("toggle", j, ctrlAlt, count("j")), 0);
    type({"key", "ctrl+alt+space", "ctrl+alt+j"});
    EXPECT_EQ(presses, (std::vector<std::string>{"space", "j"}));

    // The server would let this connection grab Ctrl+Alt+J again: the second name is refused.
    EXPECT_EQ(controller.registerHotkey("cycle", j, ctrlAlt, count("cycle")),
              GlobalHotkeyRegistrar::heldUnderAnotherName);
    // Another "j" and no "cycle" shows that the refusal left the first name's handler in place.
    type({"key", "ctrl+alt+j"});
    EXPECT_EQ(presses, (std::vector<std::string>{"space", "j", "j"}));
}

// K moves to a keycode that typed nothing: the shortcut follows it. Then K leaves the
// keyboard: the shortcut is reported lost, and the others keep working.
void X11GlobalHotkeysTests::remapThenRemoveK()
{
    std::vector<std::pair<std::string, std::int32_t>> lost;
    controller.onRegistrationLost = [&](const std::string& name, std::int32_t status) {
        lost.emplace_back(name, status);
    };
    ASSERT_EQ(controller.registerHotkey("toggle", k, ctrlAlt, count("toggle")), 0);
    ASSERT_EQ(controller.registerHotkey("cycle", j, ctrlAlt, count("cycle")), 0);
    type({"key", "ctrl+alt+k"});
    ASSERT_EQ(presses.size(), 1u);

    const std::vector<std::uint8_t> before = mapping.keycodesProducing(keysymK);
    ASSERT_EQ(before.size(), 1u);
    const xcb_keycode_t spare = spareKeycode();
    ASSERT_NE(spare, 0);
    // K is put on the spare key before it leaves the old one. In the other order it would be on no
    // key for a moment, and the shortcut could be reported lost.
    setKeysyms(spare, {'k', 'K'});
    setKeysyms(before.front(), {});
    ASSERT_TRUE(hotkeysWaitFor([&] { return mapping.keycodesProducing(keysymK) == std::vector<std::uint8_t>{spare}; }));
    runEventsFor(std::chrono::milliseconds(100));
    type({"key", "ctrl+alt+k"});
    EXPECT_EQ(presses.size(), 2u);
    EXPECT_TRUE(lost.empty());

    setKeysyms(spare, {});
    ASSERT_TRUE(hotkeysWaitFor([&] { return !lost.empty(); }));
    // Exactly one report: J is still on the keyboard, so "cycle" must not appear.
    EXPECT_EQ(lost,
              (std::vector<std::pair<std::string, std::int32_t>>{{"toggle", GlobalHotkeyRegistrar::keyNotOnKeyboard}}));
    type({"key", "ctrl+alt+j"});
    EXPECT_EQ(presses, (std::vector<std::string>{"toggle", "toggle", "cycle"}));
}

TEST_F(X11GlobalHotkeysTests, ARemappedKeyKeepsItsShortcutAndAVanishedOneIsReportedLost)
{
    remapThenRemoveK();
}

TEST_F(X11GlobalHotkeysTests, AKeyThatMovesOntoAnotherProgramsGrabIsReportedLost)
{
    std::vector<std::pair<std::string, std::int32_t>> lost;
    controller.onRegistrationLost = [&](const std::string& name, std::int32_t status) {
        lost.emplace_back(name, status);
    };
    ASSERT_EQ(controller.registerHotkey("toggle", k, ctrlAlt, count("toggle")), 0);
    const xcb_keycode_t spare = spareKeycode();
    ASSERT_NE(spare, 0);
    XcbConnection other(server.display());
    ASSERT_EQ(grabElsewhere(other, spare, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1), 0);

    setKeysyms(spare, {'k', 'K'});
    setKeysyms(mapping.keycodesProducing(keysymK).front(), {});
    ASSERT_TRUE(hotkeysWaitFor([&] { return !lost.empty(); }));
    // The status is 10, not keyNotOnKeyboard: K still has a key, but the grab on it is refused.
    EXPECT_EQ(lost, (std::vector<std::pair<std::string, std::int32_t>>{{"toggle", badAccess}}));
    // Nothing of the refused grab stays behind.
    syncShortcutsConnection();
    EXPECT_EQ(grabElsewhere(other, spare, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK), 0);
}

// The keyboard state follows Control through XKB on the same connection, which then hears
// of layout changes only through XKB's own notifications.
TEST_F(X11GlobalHotkeysTests, LayoutChangesReachTheShortcutsBesideTheKeyboardState)
{
    BootTimeClock clock;
    X11KeyboardState keyboard(connection, clock);
    std::vector<std::pair<std::string, std::int32_t>> lost;
    controller.onRegistrationLost = [&](const std::string& name, std::int32_t status) {
        lost.emplace_back(name, status);
    };
    ASSERT_EQ(controller.registerHotkey("toggle", k, ctrlAlt, count("toggle")), 0);
    const std::vector<std::uint8_t> qwerty = mapping.keycodesProducing(keysymK);

    // Dvorak puts K on another key.
    ASSERT_EQ(server.run({"setxkbmap", "-layout", "us", "-variant", "dvorak"}), 0);
    ASSERT_TRUE(hotkeysWaitFor([&] { return mapping.keycodesProducing(keysymK) != qwerty; }));
    runEventsFor(std::chrono::milliseconds(100));
    type({"key", "ctrl+alt+k"});
    EXPECT_EQ(presses.size(), 1u);

    // With Russian as the only layout no key produces a Latin k, so the shortcut has nowhere to
    // go.
    ASSERT_EQ(server.run({"setxkbmap", "-layout", "ru"}), 0);
    ASSERT_TRUE(hotkeysWaitFor([&] { return !lost.empty(); }));
    EXPECT_EQ(lost,
              (std::vector<std::pair<std::string, std::int32_t>>{{"toggle", GlobalHotkeyRegistrar::keyNotOnKeyboard}}));
}

TEST(X11GlobalHotkeysWithoutDisplayTests, EveryRegistrationAnswersNoDisplay)
{
    // Null pointers are an accepted state here: registration answers with a status, and the test
    // needs no X server.
    X11GlobalHotkeys hotkeys(nullptr, nullptr);
    HotkeyController controller(hotkeys);
    EXPECT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, [] {}), GlobalHotkeyRegistrar::noDisplay);
}

class X11GlobalHotkeysUnderAWindowManagerTests : public X11GlobalHotkeysTests {
protected:
    X11GlobalHotkeysUnderAWindowManagerTests() : X11GlobalHotkeysTests(XvfbServer::Options{.windowManager = true}) {}

    // The window manager grabs its keys once it has taken the screen.
    bool windowManagerRunning()
    {
        xcb_connection_t* x = connection.get();
        const xcb_atom_t check = connection.atom("_NET_SUPPORTING_WM_CHECK");
        // By the EWMH convention a running window manager sets this root property to a window id.
        // One 32-bit id is 4 bytes, while a missing property has length 0.
        const auto running = [&] {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(x, xcb_get_property(x, 0, connection.rootWindow(), check, XCB_ATOM_WINDOW, 0, 1),
                                       nullptr),
                &std::free);
            return reply && xcb_get_property_value_length(reply.get()) == 4;
        };
        if (!hotkeysWaitFor(running)) {
            return false;
        }
        // The property can appear before the key grabs do, and X doesn't announce grabs, so a
        // fixed wait follows.
        runEventsFor(std::chrono::milliseconds(500));
        return true;
    }
};

TEST_F(X11GlobalHotkeysUnderAWindowManagerTests, AltSpaceIsTheWindowManagersAndCtrlAltSpaceIsFree)
{
    ASSERT_TRUE(windowManagerRunning());
    EXPECT_EQ(controller.registerHotkey("toggle", space, altOnly, count("alt")), badAccess);
    ASSERT_EQ(controller.registerHotkey("toggle", space, ctrlAlt, count("ctrl+alt")), 0);
    type({"key", "ctrl+alt+space"});
    EXPECT_EQ(presses, (std::vector<std::string>{"ctrl+alt"}));
}

} // namespace
