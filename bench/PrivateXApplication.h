#pragma once

#include "XvfbServer.h"
#include "linux/IdleThreadPool.h"
#include "linux/x11/X11PaintTransfer.h"

#include <QApplication>

#include <cstdlib>

// A Qt application on a private 1920×1080 X server with openbox (and picom, when asked), as the
// whole-process timings run the panel: no session bus (nothing may start a real service), no
// quitting when the last window closes, paints sent to the X server without shared memory, and
// Qt's pooled threads waiting without a deadline, as in `orvane`.
class PrivateXApplication {
public:
    PrivateXApplication(int& argc, char** argv, bool compositor = false)
        : server_(XvfbServer::Options{.screen = "1920x1080x24", .windowManager = true, .compositor = compositor}),
          application_(argc, argv)
    {
        QApplication::setQuitOnLastWindowClosed(false);
        keepIdlePoolThreads();
    }

    QApplication& application() { return application_; }
    XvfbServer& server() { return server_; }

private:
    static bool useDisplay(const XvfbServer& server)
    {
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        sendPaintsWithoutSharedMemory();
        return true;
    }

    XvfbServer server_;
    bool displayInUse_ = useDisplay(server_);
    QApplication application_;
};
