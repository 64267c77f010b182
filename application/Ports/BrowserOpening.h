#pragma once

#include <string>

// The port through which the application opens a web page in the person's default
// browser.
class BrowserOpening {
public:
    virtual ~BrowserOpening() = default;

    // Hands `url` to the default browser; whether the system accepted it.
    virtual bool open(const std::string& url) = 0;
};
