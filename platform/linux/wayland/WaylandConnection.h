#pragma once

#include <QMetaObject>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;
class QSocketNotifier;

// A connection of this process's own to the Wayland compositor of the session, beside the X
// connection the windows use: the clipboard and input-activity adapters speak the
// compositor's protocols for them through it. It learns the globals the compositor offers
// once, as it connects, and binds the first seat. Events are read and handed to the
// protocol objects' listeners on the main thread from the event loop; requests are sent
// before the loop waits. Main thread only.
class WaylandConnection {
public:
    // Connects to $WAYLAND_DISPLAY; nullptr where it is not set or no compositor answers
    // (an X11 session, or one the compositor refuses), or it offers no seat.
    static std::unique_ptr<WaylandConnection> connectToSession();
    // Connects to the compositor named `display` (a socket name or an absolute path).
    static std::unique_ptr<WaylandConnection> connect(const std::string& display);

    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }

    // Binds the global of `interface`, at the lower of `maxVersion` and the offered version;
    // nullptr when it is not offered. The caller owns the proxy and casts it to its type.
    void* bind(const wl_interface& interface, std::uint32_t maxVersion);

    // Waits until the compositor has answered every request sent so far, handing out the
    // events that came meanwhile. For setting up, and for tests.
    bool roundtrip();
    // Sends the requests made so far; the event loop also does this before it waits.
    void flush();
    // Whether the compositor closed the connection or reported a protocol error.
    bool failed() const;

private:
    struct Global {
        std::uint32_t name = 0;
        std::uint32_t version = 0;
    };

    explicit WaylandConnection(wl_display* display);
    bool setUp();
    void readEvents();
    void dispatchPending();
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::map<std::string, Global, std::less<>> globals_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QMetaObject::Connection aboutToBlock_;
};
