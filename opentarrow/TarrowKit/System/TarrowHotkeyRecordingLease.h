#pragma once

#include "Support/LifetimeGuard.h"
#include "TarrowKit/System/TarrowKeyDownMonitoring.h"

#include <mutex>

class AppState;

// Owns the key-down monitor of one recording and ends the recording exactly once, whoever ends
// it: the monitor goes and the state's recording flag clears, on the main thread (a call from
// another thread is posted there). Ending it, or its end, more than once does nothing more.
// The state is held weakly: once it is gone only the monitor goes. The monitoring must outlive
// the lease's end.
class TarrowHotkeyRecordingLease {
public:
    TarrowHotkeyRecordingLease(TarrowKeyDownMonitoring& monitoring, TarrowKeyDownMonitoring::Token monitor,
                               AppState& appState);
    TarrowHotkeyRecordingLease(const TarrowHotkeyRecordingLease&) = delete;
    TarrowHotkeyRecordingLease& operator=(const TarrowHotkeyRecordingLease&) = delete;
    // Ends the lease.
    ~TarrowHotkeyRecordingLease();

    // Safe from any thread, any number of times.
    void invalidate();
    bool isInvalidated() const;

private:
    mutable std::mutex lock_;
    bool isInvalidated_ = false;
    TarrowKeyDownMonitoring& monitoring_;
    TarrowKeyDownMonitoring::Token monitor_;
    AppState* appState_;
    LifetimeGuard::Watcher appStateWatcher_;
};
