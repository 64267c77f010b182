#pragma once

#include "TarrowKit/System/TarrowKeyDown.h"

#include <cstdint>
#include <functional>
#include <optional>

// Watches the key presses that reach this application's windows (presses another program or a
// global shortcut takes never do). A handler that returns true consumes the press: it reaches
// no window and fires no shortcut. Presses of a modifier alone are not key-downs; a key the
// shortcut model has no code for is handed on as none. Main thread only.
class TarrowKeyDownMonitoring {
public:
    using Token = std::uint64_t;
    using Handler = std::function<bool(const std::optional<TarrowKeyDown>& keyDown)>;

    TarrowKeyDownMonitoring() = default;
    TarrowKeyDownMonitoring(const TarrowKeyDownMonitoring&) = delete;
    TarrowKeyDownMonitoring& operator=(const TarrowKeyDownMonitoring&) = delete;
    virtual ~TarrowKeyDownMonitoring() = default;

    // None when no monitor can be added.
    virtual std::optional<Token> addKeyDownMonitor(Handler handler) = 0;
    // An unknown or removed token changes nothing.
    virtual void removeMonitor(Token token) = 0;

    // Replaces the process's monitoring; the installer keeps it alive.
    static void install(TarrowKeyDownMonitoring& monitoring);
    // The installed monitoring, else the application's own key events (QtKeyDownMonitor).
    static TarrowKeyDownMonitoring& installed();
};
