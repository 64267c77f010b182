#include "linux/qt/QtApplicationActivation.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include <xcb/xcb.h>

namespace {

// Gives `window`'s X window the keyboard focus once it can take it (once it is shown), as a
// window manager does when a person clicks it. An application's own request to be activated
// would not serve: the window manager may leave it unanswered (openbox, on a busy machine, at times
// leaves a window it has just mapped without the focus), and Qt takes the request's echo on the
// root window as activation even then, so the hidden window would never lose a focus it never had.
bool giveTheFocusTo(QWidget& window)
{
    if (!waitUntil([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); })) {
        return false;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, static_cast<xcb_window_t>(window.winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(connection);
    return true;
}

TEST(QtApplicationActivationTest, ReportsActivationWhenOurWindowTakesTheFocus)
{
    QtApplicationActivation activation;
    int activations = 0;
    auto subscription = activation.observeBecameActive([&activations] { ++activations; });

    // Without a focused window of ours the application is not active.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(activations, 0);

    QWidget window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(giveTheFocusTo(window)) << "the window was never shown";
    ASSERT_TRUE(waitUntil([&activations] { return activations > 0; })) << "the window never took the focus";

    // An ended observation hears nothing more.
    subscription.cancel();
    const int seen = activations;
    window.hide();
    ASSERT_TRUE(waitUntil([] { return QApplication::applicationState() != Qt::ApplicationActive; }))
        << "the hidden window kept the focus";
    window.show();
    ASSERT_TRUE(giveTheFocusTo(window)) << "the window was never shown again";
    ASSERT_TRUE(waitUntil([] { return QApplication::applicationState() == Qt::ApplicationActive; }))
        << "the window never took the focus again";
    EXPECT_EQ(activations, seen);
}

} // namespace
