#include "linux/qt/QtApplicationActivation.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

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
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&activations] { return activations > 0; })) << "the window never took the focus";

    // An ended observation hears nothing more.
    subscription.cancel();
    const int seen = activations;
    window.hide();
    ASSERT_TRUE(waitUntil([] { return QApplication::applicationState() != Qt::ApplicationActive; }))
        << "the hidden window kept the focus";
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([] { return QApplication::applicationState() == Qt::ApplicationActive; }))
        << "the window never took the focus again";
    EXPECT_EQ(activations, seen);
}

} // namespace
