#pragma once

#include "TarrowApp/TarrowStatusMenuContent.h"
#include "TarrowApp/TarrowStatusMenuItem.h"

#include <vector>

// The status item's menu as a plain value: the platform's status item shows it as it is.
struct TarrowStatusMenu {
    std::vector<TarrowStatusMenuItem> items;

    // "Show <host>", "Settings…", "Toggle Stay Expanded", the modules, "Quit".
    static TarrowStatusMenu build(const TarrowStatusMenuContent& content);

    bool operator==(const TarrowStatusMenu&) const = default;
};
