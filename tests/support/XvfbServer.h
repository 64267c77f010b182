#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A private X server for one test executable: `Xvfb -displayfd` picks a free display,
// so tests running in parallel each get their own. Optionally starts a window manager
// (openbox) or a compositor (picom) on it, and returns once they have taken over the screen.
// Everything started ends with the object.
class XvfbServer {
public:
    struct Options {
        std::string screen = "1280x800x24";
        bool windowManager = false;
        bool compositor = false;
    };

    // Throws std::runtime_error when the server does not start.
    explicit XvfbServer(Options options);
    XvfbServer() : XvfbServer(Options{}) {}
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":<number>", for DISPLAY or an XcbConnection.
    const std::string& display() const { return display_; }

    // Starts a program with DISPLAY set to this server; it is ended with the server or by stop.
    pid_t launch(const std::vector<std::string>& arguments);
    // Ends one launched program (SIGTERM, then SIGKILL) and reaps it.
    void stop(pid_t process);
    // Runs a program with DISPLAY set to this server to its end; returns its exit status.
    int run(const std::vector<std::string>& arguments);
    // The same, calling `meanwhile` over and over until the program ends: so a test's event
    // loop keeps running while, say, xdotool types.
    int run(const std::vector<std::string>& arguments, const std::function<void()>& meanwhile);

private:
    // Throws std::runtime_error when `program` does not take `selection` in time.
    void awaitSelectionOwner(const std::string& selection, const std::string& program);
    // Ends what was launched, then the server.
    void stopAll();

    pid_t server_ = -1;
    std::string display_;
    std::vector<pid_t> launched_;
};
