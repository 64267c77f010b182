#pragma once

#include "Services/BrowserOpening.h"

// Opens pages with the desktop's default browser (through the XDG desktop services
// that QDesktopServices uses).
class DesktopBrowserOpening final : public BrowserOpening {
public:
    bool open(const std::string& url) override;
};
