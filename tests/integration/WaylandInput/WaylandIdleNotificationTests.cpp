#include "linux/BootTimeClock.h"
#include "linux/InputActivity.h"
#include "linux/wayland/WaylandConnection.h"
#include "linux/wayland/WaylandIdleNotification.h"

#include "WaitUntil.h"
#include "WaylandSession.h"

#include <gtest/gtest.h>

// sway offers KDE's idle protocol; the compositor's own timer tells when the session idles.
TEST(WaylandIdleNotification, ReportsTheSessionIdleAfterASecondAndActiveAtTheNextKey)
{
    auto connection = WaylandConnection::connectToSession();
    ASSERT_NE(connection, nullptr);
    BootTimeClock clock;
    InputActivity activity(clock);
    const auto notification = WaylandIdleNotification::create(*connection, activity);
    ASSERT_NE(notification, nullptr);

    // With no input the session idles once, a second after the watch began.
    ASSERT_TRUE(waitUntil([&] { return activity.secondsSinceLastInput().has_value(); }, 5000));
    EXPECT_FALSE(activity.inputIsRecent());

    // A person's Control+C.
    ASSERT_TRUE(WaylandSession::typeKeys({"ctrl+c"}));
    ASSERT_TRUE(waitUntil([&] { return activity.inputIsRecent(); }, 5000));

    // A second after the last key the session idles again: a program's write then is not the person's.
    ASSERT_TRUE(waitUntil([&] { return !activity.inputIsRecent(); }, 5000));
    EXPECT_GE(*activity.secondsSinceLastInput(), 0.9);
}
