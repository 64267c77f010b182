#pragma once

// Whether a compositing manager runs on the desktop right now. Only then do the clear
// parts of a window show what lies behind it; otherwise they are drawn black.
class DesktopCompositing {
public:
    virtual ~DesktopCompositing() = default;
    virtual bool isCompositing() const = 0;
};
