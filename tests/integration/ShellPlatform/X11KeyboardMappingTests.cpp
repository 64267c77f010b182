/*
 * Checks how X keycodes and keysyms turn into the key codes and labels of hotkeys, on an Xvfb
 * server whose layouts setxkbmap changes while the tests run. A hand-built key event carries a
 * keycode found through the mapping and is converted to a TarrowKeyDown and then a TarrowHotkey;
 * the key code must follow the physical key, the label the typed symbol. Layout changes arrive as
 * events, so a test runs the event loop before it looks at the mapping again.
 */
#include "TarrowKit/System/TarrowHotkey.h"
#include "linux/BootTimeClock.h"
#include "linux/x11/X11KeyboardMapping.h"
#include "linux/x11/X11KeyboardState.h"
#include "linux/x11/XcbConnection.h"

#include "XvfbServer.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr std::uint32_t latinK = 'k';
constexpr std::uint32_t cyrillicEl = 0x6cc;

// The X keycode whose groups hold `keysym` at their first level.
std::optional<std::uint32_t> keycodeOf(const X11KeyboardMapping& mapping, std::uint32_t keysym)
{
    for (std::uint32_t keycode = 8; keycode < 256; ++keycode) {
        // Any group counts, so K is found whether Latin comes first or second; the lowest matching
        // keycode wins.
        for (const std::uint32_t base : mapping.groupBaseKeysyms(keycode)) {
            if (base == keysym) {
                return keycode;
            }
        }
    }
    return std::nullopt;
}

std::optional<TarrowHotkey> superPress(std::uint32_t keycode, std::uint32_t keysym)
{
    // Qt's key is left unknown and the text empty, so only the native scan code, which is the X
    // keycode here, and the keysym can identify the key.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::MetaModifier, keycode, keysym, 0);
    const std::optional<TarrowKeyDown> keyDown = TarrowKeyDown::fromKeyEvent(event);
    return keyDown ? TarrowHotkey::fromKeyDown(*keyDown) : std::nullopt;
}

class X11KeyboardMappingTests : public testing::Test {
protected:
    void setLayouts(const char* layouts) { ASSERT_EQ(server.run({"setxkbmap", "-layout", layouts}), 0); }

    // Lets the connection read the server's MappingNotify events, until `done` or 5 s.
    template <typename Done>
    bool waitFor(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    XvfbServer server;
};

TEST_F(X11KeyboardMappingTests, ThePhysicalKKeyIsKeyCode40InEitherGroupAndEitherOrder)
{
    setLayouts("us,ru");
    XcbConnection connection(server.display());
    X11KeyboardMapping mapping(connection);
    // superPress is given no mapping, so the conversion relies on the one installed here.
    TarrowKeyboardMapping::install(mapping);

    const std::optional<std::uint32_t> k = keycodeOf(mapping, latinK);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(mapping.groupBaseKeysyms(*k), (std::vector<std::uint32_t>{latinK, cyrillicEl}));
    EXPECT_EQ(mapping.text(cyrillicEl), "л");
    EXPECT_EQ(superPress(*k, latinK), (TarrowHotkey{40, 0x1000, "K"}));
    EXPECT_EQ(superPress(*k, cyrillicEl), (TarrowHotkey{40, 0x1000, "Л"}));

    // Cyrillic first: the mapping is read again, and the Latin group still names the key.
    setLayouts("ru,us");
    // The keycode isn't looked up again: it names the physical key and stays the same, while its
    // groups turn from {latinK, cyrillicEl} to Cyrillic first.
    ASSERT_TRUE(waitFor([&] { return mapping.groupBaseKeysyms(*k).front() == cyrillicEl; }));
    EXPECT_EQ(superPress(*k, cyrillicEl), (TarrowHotkey{40, 0x1000, "Л"}));
    EXPECT_EQ(superPress(*k, latinK), (TarrowHotkey{40, 0x1000, "K"}));
}

// The keyboard state follows Control through XKB on the same connection, and a connection
// that uses XKB hears of key-map changes only through XKB's own notifications.
TEST_F(X11KeyboardMappingTests, FollowsAChangedLayoutBesideTheKeyboardState)
{
    setLayouts("us,ru");
    XcbConnection connection(server.display());
    BootTimeClock clock;
    // The state is created before the mapping here, so the mapping joins a connection that already
    // uses XKB.
    X11KeyboardState keyboard(connection, clock);
    X11KeyboardMapping mapping(connection);

    const std::optional<std::uint32_t> k = keycodeOf(mapping, latinK);
    ASSERT_TRUE(k.has_value());
    setLayouts("ru,us");
    EXPECT_TRUE(waitFor([&] { return mapping.groupBaseKeysyms(*k).front() == cyrillicEl; }));
}

TEST_F(X11KeyboardMappingTests, KeysymTextsLeaveOutControlCharacters)
{
    XcbConnection connection(server.display());
    const X11KeyboardMapping mapping(connection);
    EXPECT_EQ(mapping.text('a'), "a");
    EXPECT_EQ(mapping.text(0xa7), "§");
    EXPECT_EQ(mapping.text(0xffb1), "1"); // KP_1
    EXPECT_EQ(mapping.text(0xff0d), "");  // Return
    EXPECT_EQ(mapping.text(0xffc2), "");  // F5
    // Keycode 3 lies below 8, the lowest that X allows, and gives an empty list rather than an
    // error.
    EXPECT_TRUE(mapping.groupBaseKeysyms(3).empty());
}

} // namespace
