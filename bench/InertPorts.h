#pragma once

#include "Ports/BrowserOpening.h"
#include "Ports/PlainTextPasteboard.h"

#include <string>

// Ports a timing needs to build views with but never uses: nothing opens, nothing is copied.
class NoBrowser final : public BrowserOpening {
public:
    bool open(const std::string&) override { return false; }
};

class NoPasteboard final : public PlainTextPasteboard {
public:
    bool writePlainText(const std::string&) override { return false; }
};
