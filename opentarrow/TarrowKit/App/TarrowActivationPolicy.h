#pragma once

// Whether the application shows as a regular one (with a task-bar entry and a main menu) or
// as an accessory that lives in the tray only. The platform installs one per process.
class TarrowActivationPolicy {
public:
    enum class Policy { regular, accessory };

    TarrowActivationPolicy() = default;
    TarrowActivationPolicy(const TarrowActivationPolicy&) = delete;
    TarrowActivationPolicy& operator=(const TarrowActivationPolicy&) = delete;
    virtual ~TarrowActivationPolicy() = default;

    // Whether the desktop took the change.
    virtual bool setPolicy(Policy policy) = 0;
};
