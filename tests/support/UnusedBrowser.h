#pragma once

#include "Ports/BrowserOpening.h"

#include <gtest/gtest.h>

// A browser for tests that must never open a page.
class UnusedBrowser final : public BrowserOpening {
public:
    bool open(const std::string&) override
    {
        ADD_FAILURE() << "unexpected browser";
        return false;
    }
};
