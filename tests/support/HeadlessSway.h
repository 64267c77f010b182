#pragma once

#include "TemporaryFolder.h"

#include <QProcess>

#include <string>

// A headless Wayland compositor (sway) for one test executable, with a runtime folder of its
// own. sway refuses to run as root, so under root it runs as the unprivileged user "nobody";
// the test, as root, still reaches its socket. Ends with the object.
class HeadlessSway {
public:
    // Throws std::runtime_error when the compositor does not start.
    HeadlessSway();
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // The socket's absolute path, for WAYLAND_DISPLAY or WaylandConnection::connect.
    const std::string& display() const { return display_; }
    // The environment of a client of this compositor.
    QProcessEnvironment clientEnvironment() const;

private:
    TemporaryFolder runtime_;
    QProcess process_;
    std::string display_;
};
