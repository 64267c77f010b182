#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct wl_display;
struct wl_event_queue;
struct wl_interface;
struct wl_registry;
struct wl_seat;

// A connection of this process's own to the Wayland compositor of the session, beside the X
// connection the windows use: the clipboard and input-activity adapters speak the
// compositor's protocols for them through it. It learns the globals the compositor offers
// once, as it connects, and binds the first seat. A thread of the connection's own reads its
// events as they arrive, so that a busy main thread does not delay them: those of protocol
// objects on `readingThreadQueue()` are handed to their listeners there at once, and the rest
// to their listeners on the main thread from the event loop. Requests are sent before the
// loop waits. Main thread only, but for what is said to be the reading thread's.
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

    // Protocol objects put on this queue have their listeners called on the reading thread, as
    // soon as their events are read. The objects they create join it.
    wl_event_queue* readingThreadQueue() const { return readingThreadQueue_; }
    // While held, no listener runs on the reading thread: an object on its queue is
    // destroyed under it, and may be handed its events on the main thread.
    std::unique_lock<std::mutex> holdReadingThreadListeners();

    // Waits until the compositor has answered every request sent so far, handing out the
    // events that came meanwhile, those of the reading thread's queue too (on the calling
    // thread). For setting up, and for tests.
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
    // The reading thread's loop, until `stopReading_` is signalled or the connection fails.
    void readOnReadingThread();
    // Hands out the reading thread's queue's events on the calling thread; false when the
    // connection failed.
    bool dispatchReadingThreadQueue();
    // Has the main thread hand out the events read for it, once however often it is asked.
    void askMainThreadToDispatch();
    void dispatchPending();
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::map<std::string, Global, std::less<>> globals_;
    wl_event_queue* readingThreadQueue_ = nullptr;
    // Held while the reading thread hands out its queue's events.
    std::mutex readingThreadListeners_;
    // An eventfd that tells the reading thread to stop.
    int stopReading_ = -1;
    std::thread readingThread_;
    // Receives the reading thread's requests to dispatch on the main thread.
    QObject mainThreadDispatch_;
    std::atomic<bool> mainThreadDispatchAsked_ = false;
    QMetaObject::Connection aboutToBlock_;
};
