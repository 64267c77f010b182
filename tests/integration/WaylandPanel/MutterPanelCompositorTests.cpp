// The keyboard handed back from the panel's X window on Mutter, to the native window that had it:
// an X window that takes the focus as Qt's do (input hint, WM_TAKE_FOCUS) stands for the panel,
// in the headless Mutter session with a native editor window.
#include "linux/x11/MutterPanelCompositor.h"
#include "linux/x11/X11PanelCompositor.h"

#include "WaitUntil.h"
#include "WaylandSession.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

std::vector<std::uint32_t> windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    std::vector<std::uint32_t> values;
    if (auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr)) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
    }
    return values;
}

xcb_window_t inputFocus(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    return focus;
}

// A managed X window at the top of the screen that takes the focus when asked, as a Qt window does.
class FocusableXWindow {
public:
    FocusableXWindow() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 340, 0, 600, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const std::uint32_t hints[9] = {1, 1};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            hints);
        protocolsAtom = internedAtom(connection_, "WM_PROTOCOLS");
        takeFocusAtom = internedAtom(connection_, "WM_TAKE_FOCUS");
        const xcb_atom_t protocols[] = {internedAtom(connection_, "WM_DELETE_WINDOW"), takeFocusAtom};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, protocolsAtom, XCB_ATOM_ATOM, 32, 2,
                            protocols);
        // Mapped without taking the focus, as the panel shows.
        const std::uint32_t noUserTime = 0;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, internedAtom(connection_, "_NET_WM_USER_TIME"),
                            XCB_ATOM_CARDINAL, 32, 1, &noUserTime);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~FocusableXWindow() { xcb_disconnect(connection_); }
    FocusableXWindow(const FocusableXWindow&) = delete;
    FocusableXWindow& operator=(const FocusableXWindow&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t window() const { return window_; }
    bool hasFocus() const { return inputFocus(connection_) == window_; }
    bool isViewable() const
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    // Whether Mutter may give it the focus: the input hint set, WM_TAKE_FOCUS among its protocols.
    bool takesTheFocus() const
    {
        const std::vector<std::uint32_t> hints = windowProperty(connection_, window_, XCB_ATOM_WM_HINTS);
        const std::vector<std::uint32_t> protocols = windowProperty(connection_, window_, protocolsAtom);
        return hints.size() >= 2 && (hints[0] & 1) != 0 && hints[1] == 1
               && std::ranges::find(protocols, takeFocusAtom) != protocols.end();
    }

    xcb_atom_t protocolsAtom = XCB_NONE;
    xcb_atom_t takeFocusAtom = XCB_NONE;

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
};

class MutterPanelCompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (WaylandSession::compositor() != "mutter") {
            GTEST_SKIP() << "Mutter's own compositor";
        }
        // A window of its own for each test (and each repeat), which has the keyboard once open.
        static int opened = 0;
        notesWindow = QStringLiteral("Native notes for the panel's port %1").arg(++opened);
        ASSERT_TRUE(WaylandSession::openWindow(notesWindow, "Text a person works on"));
        panelWindow = std::make_unique<FocusableXWindow>();
        ASSERT_EQ(xcb_connection_has_error(panel().connection()), 0);
        ASSERT_TRUE(waitUntil([&] { return panel().isViewable(); }));
        ASSERT_TRUE(MutterPanelCompositor::managesWindow(panel().connection(), panel().window()));
        compositor = std::make_unique<MutterPanelCompositor>(
            panel().connection(), panel().window(),
            std::make_unique<X11PanelCompositor>(panel().connection(), panel().window(), true));
        // The person asked for the panel: it takes the keyboard from the native window.
        ASSERT_TRUE(compositor->canHandFocusBack(XCB_NONE));
        compositor->takeFocus();
        ASSERT_TRUE(waitUntil([&] { return panel().hasFocus(); })) << "the panel's window took no keyboard";
        ASSERT_TRUE(waitUntil([&] { return !WaylandSession::hasFocus(notesWindow); }));
    }

    const FocusableXWindow& panel() const { return *panelWindow; }

    QString notesWindow;
    std::unique_ptr<FocusableXWindow> panelWindow;
    std::unique_ptr<MutterPanelCompositor> compositor;
};

// The keyboard goes back to the native window; the panel's window stays on the screen throughout,
// takes the focus again once Mutter has moved it on, and so takes it when asked again.
TEST_F(MutterPanelCompositorTest, HandsTheKeyboardBackToTheNativeWindowThatHadIt)
{
    compositor->handFocusBack(XCB_NONE);
    EXPECT_TRUE(panel().isViewable());
    EXPECT_TRUE(waitUntil([&] { return WaylandSession::hasFocus(notesWindow); }))
        << "the keyboard did not go back to the native window";
    EXPECT_FALSE(panel().hasFocus());
    EXPECT_TRUE(waitUntil([&] { return panel().takesTheFocus(); })) << "the panel's window kept declining the focus";
    EXPECT_TRUE(panel().isViewable());

    compositor->takeFocus();
    EXPECT_TRUE(waitUntil([&] { return panel().hasFocus(); })) << "the panel's window took no keyboard again";
    compositor->handFocusBack(XCB_NONE);
    EXPECT_TRUE(waitUntil([&] { return WaylandSession::hasFocus(notesWindow); }))
        << "the keyboard did not go back again; the X focus is on " << inputFocus(panel().connection())
        << ", the panel's window is " << panel().window();
}

// A panel shown or focused again while a hand-back is under way takes the focus again at once, and
// so does one whose compositor goes.
TEST_F(MutterPanelCompositorTest, ThePanelTakesTheFocusAgainAtOnceWhenTheHandBackIsDropped)
{
    compositor->handFocusBack(XCB_NONE);
    EXPECT_FALSE(panel().takesTheFocus());
    compositor->dropFocusHandBack();
    EXPECT_TRUE(panel().takesTheFocus());

    compositor->takeFocus();
    ASSERT_TRUE(waitUntil([&] { return panel().hasFocus(); }));
    compositor->handFocusBack(XCB_NONE);
    EXPECT_FALSE(panel().takesTheFocus());
    compositor.reset();
    EXPECT_TRUE(panel().takesTheFocus());
}

} // namespace
