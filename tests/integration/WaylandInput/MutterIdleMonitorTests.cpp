#include "linux/BootTimeClock.h"
#include "linux/InputActivity.h"
#include "linux/desktop/MutterIdleMonitor.h"

#include "WaitUntil.h"
#include "WaylandSession.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

// Mutter's idle monitor, on the session's bus; the keys come through Mutter's remote desktop.
TEST(MutterIdleMonitor, ReportsActivityAtAKeyOfARemoteDesktopSessionAndIdleASecondLater)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    BootTimeClock clock;
    InputActivity activity(clock);
    MutterIdleMonitor monitor(activity, bus);

    // No key has been pressed in the session: a second later it idles.
    ASSERT_TRUE(waitUntil([&] { return activity.secondsSinceLastInput().has_value(); }, 5000));
    EXPECT_FALSE(activity.inputIsRecent());

    ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c"}));
    ASSERT_TRUE(waitUntil([&] { return activity.inputIsRecent(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !activity.inputIsRecent(); }, 5000));
    EXPECT_GE(*activity.secondsSinceLastInput(), 0.9);

    // Idle again: the next key is reported too.
    ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c"}));
    EXPECT_TRUE(waitUntil([&] { return activity.inputIsRecent(); }, 5000));
}
