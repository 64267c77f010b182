#pragma once

#include "Ports/DesktopCompositing.h"

class XcbConnection;

// A compositing manager runs while some client owns the `_NET_WM_CM_S<n>` selection of the
// connection's screen. Asked anew at every call: compositors come and go. Main thread only;
// the connection must outlive it.
class X11DesktopCompositing final : public DesktopCompositing {
public:
    explicit X11DesktopCompositing(XcbConnection& connection);

    bool isCompositing() const override;

private:
    XcbConnection& connection_;
    unsigned selection_ = 0;
};
