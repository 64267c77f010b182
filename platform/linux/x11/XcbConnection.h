#pragma once

#include <xcb/xcb.h>

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

class QSocketNotifier;

// The process's one connection to the X server, shared by the clipboard watcher, the
// keyboard state, the global shortcuts and the panel's input region. Events are read
// on the main thread from the event loop (also those xcb queued while waiting for a
// reply) and handed to every subscriber in arrival order. Main thread only.
class XcbConnection {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;

    // Ends the subscription when destroyed.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

    private:
        friend class XcbConnection;
        Subscription(std::weak_ptr<std::map<int, EventHandler>> handlers, int id);
        void reset();

        std::weak_ptr<std::map<int, EventHandler>> handlers_;
        int id_ = 0;
    };

    // Connects to `display`, or to $DISPLAY when empty; throws Error when that fails.
    explicit XcbConnection(const std::string& display = {});
    // Whether a connection to `display` (or $DISPLAY when empty) can be made, without keeping it.
    static bool canConnect(const std::string& display = {});
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t rootWindow() const { return screen_->root; }

    // The atom of `name`, interned once and remembered.
    xcb_atom_t atom(std::string_view name);

    // Every event from now on, including errors (response type 0).
    Subscription subscribe(EventHandler handler);

    void flush();
    // Returns once the server has carried out every request sent before it (one round trip);
    // false when the connection has failed.
    bool sync();
    // Hands out the events xcb has already read; the event loop does this by itself.
    void dispatchPending();

private:
    void dispatch(xcb_generic_event_t* event);

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
    std::shared_ptr<std::map<int, EventHandler>> handlers_ = std::make_shared<std::map<int, EventHandler>>();
    int nextHandlerID_ = 1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QMetaObject::Connection aboutToBlock_;
};
