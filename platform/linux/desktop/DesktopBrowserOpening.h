#pragma once

#include "Ports/BrowserOpening.h"

// Opens web pages (http, https) with the desktop's default browser and mailto links with its
// mail program (through the XDG desktop services that QDesktopServices uses); nothing else.
class DesktopBrowserOpening final : public BrowserOpening {
public:
    bool open(const std::string& url) override;
};
