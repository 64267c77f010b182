#include "HeadlessSway.h"

#include "linux/BootTimeClock.h"
#include "linux/InputActivity.h"
#include "linux/WaylandConnection.h"
#include "linux/WaylandIdleNotification.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// Types `keys` (wtype's arguments) on a virtual keyboard of the compositor's seat.
bool typeKeys(const HeadlessSway& sway, const QStringList& keys)
{
    QProcess wtype;
    wtype.setProcessEnvironment(sway.clientEnvironment());
    wtype.start("wtype", keys);
    return wtype.waitForFinished(5000) && wtype.exitCode() == 0;
}

} // namespace

// sway offers KDE's idle protocol; the compositor's own timer tells when the session idles.
TEST(WaylandIdleNotification, ReportsTheSessionIdleAfterASecondAndActiveAtTheNextKey)
{
    HeadlessSway sway;
    auto connection = WaylandConnection::connect(sway.display());
    ASSERT_NE(connection, nullptr);
    BootTimeClock clock;
    InputActivity activity(clock);
    const auto notification = WaylandIdleNotification::create(*connection, activity);
    ASSERT_NE(notification, nullptr);

    // With no input the session idles once, a second after the watch began.
    ASSERT_TRUE(waitUntil([&] { return activity.secondsSinceLastInput().has_value(); }, 5000));
    EXPECT_FALSE(activity.inputIsRecent());

    // A person's Control+C (the first key of a new virtual keyboard only sets it up).
    ASSERT_TRUE(typeKeys(sway, {"-k", "Shift_L", "-M", "ctrl", "c", "-m", "ctrl"}));
    ASSERT_TRUE(waitUntil([&] { return activity.inputIsRecent(); }, 5000));

    // A second after the last key the session idles again: a program's write then is not the person's.
    ASSERT_TRUE(waitUntil([&] { return !activity.inputIsRecent(); }, 5000));
    EXPECT_GE(*activity.secondsSinceLastInput(), 0.9);
}
