/*
 * Connects to the compositor, collects its globals, and shares the reading of one socket between a
 * thread of its own and the main thread. The reading thread polls the socket, reads whatever came,
 * dispatches its own queue and asks the main thread to dispatch the default one. Listeners on the
 * reading thread's queue run under one mutex, whichever thread dispatches it. setUp() must succeed
 * before a connection is handed out, and the destructor stops the thread before it frees what the
 * thread uses.
 */
#include "linux/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <QAbstractEventDispatcher>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

std::unique_ptr<WaylandConnection> WaylandConnection::connectToSession()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // Checked before the call, as a std::string cannot be made from a null pointer.
    if (!display || *display == '\0') {
        return nullptr;
    }
    return connect(display);
}

std::unique_ptr<WaylandConnection> WaylandConnection::connect(const std::string& display)
{
    wl_display* connected = wl_display_connect(display.c_str());
    if (!connected) {
        return nullptr;
    }
    // Owned before setUp() runs, so a failure part way is cleaned up by the destructor, which
    // tests each member it frees for having been made.
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(connected));
    if (!connection->setUp()) {
        return nullptr;
    }
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {}

WaylandConnection::~WaylandConnection()
{
    QObject::disconnect(aboutToBlock_);
    if (readingThread_.joinable()) {
        const std::uint64_t stop = 1;
        [[maybe_unused]] const auto written = ::write(stopReading_, &stop, sizeof stop);
        // The thread uses the display, the queue and the eventfd, so it must be gone before any of
        // them is released. The display goes last, as the proxies and the queue belong to it.
        readingThread_.join();
    }
    if (stopReading_ >= 0) {
        ::close(stopReading_);
    }
    if (seat_) {
        wl_seat_destroy(seat_);
    }
    if (registry_) {
        wl_registry_destroy(registry_);
    }
    if (readingThreadQueue_) {
        wl_event_queue_destroy(readingThreadQueue_);
    }
    wl_display_disconnect(display_);
}

bool WaylandConnection::setUp()
{
    // Static because libwayland keeps the pointer to the listener rather than a copy.
    static const wl_registry_listener listener = {
        .global = &WaylandConnection::onGlobal,
        .global_remove = &WaylandConnection::onGlobalRemove,
    };
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // The globals arrive during this roundtrip; without it the map would still be empty when the
    // seat is bound.
    if (wl_display_roundtrip(display_) < 0) {
        return false;
    }
    seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
    if (!seat_) {
        return false;
    }
    readingThreadQueue_ = wl_display_create_queue(display_);
    stopReading_ = ::eventfd(0, EFD_CLOEXEC);
    if (!readingThreadQueue_ || stopReading_ < 0) {
        return false;
    }
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        aboutToBlock_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            // Dispatched before flushing, so requests that listeners make are sent before the loop
            // sleeps.
            dispatchPending();
            flush();
        });
    }
    // Started last, since the loop needs the queue and the eventfd from its first pass.
    readingThread_ = std::thread([this] { readOnReadingThread(); });
    return true;
}

void WaylandConnection::onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                                 std::uint32_t version)
{
    auto* connection = static_cast<WaylandConnection*>(data);
    // The first seat is the person's; later ones (rare) are ignored.
    connection->globals_.try_emplace(interface, Global{.name = name, .version = version});
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto* connection = static_cast<WaylandConnection*>(data);
    // The compositor names a removed global only by its number, while the map is keyed by
    // interface, so the values are searched.
    std::erase_if(connection->globals_, [name](const auto& entry) { return entry.second.name == name; });
}

void* WaylandConnection::bind(const wl_interface& interface, std::uint32_t maxVersion)
{
    const auto found = globals_.find(std::string_view(interface.name));
    if (found == globals_.end()) {
        return nullptr;
    }
    // Binding above the offered version is a protocol error. With 5 asked and 3 offered, 3 is
    // bound.
    return wl_registry_bind(registry_, found->second.name, &interface, std::min(maxVersion, found->second.version));
}

std::unique_lock<std::mutex> WaylandConnection::holdReadingThreadListeners()
{
    return std::unique_lock(readingThreadListeners_);
}

bool WaylandConnection::roundtrip()
{
    if (wl_display_roundtrip(display_) < 0) {
        return false;
    }
    // What came before the answer has been read; the reading thread may not have handed it out yet.
    const auto held = holdReadingThreadListeners();
    return wl_display_dispatch_queue_pending(display_, readingThreadQueue_) >= 0;
}

void WaylandConnection::flush()
{
    if (!failed()) {
        wl_display_flush(display_);
    }
}

bool WaylandConnection::failed() const
{
    return wl_display_get_error(display_) != 0;
}

void WaylandConnection::readOnReadingThread()
{
    pollfd descriptors[] = {
        {.fd = wl_display_get_fd(display_), .events = POLLIN, .revents = 0},
        {.fd = stopReading_, .events = POLLIN, .revents = 0},
    };
    while (true) {
        // Only a thread that has prepared to read may read; the main thread's roundtrips take
        // part in the same reads.
        while (wl_display_prepare_read_queue(display_, readingThreadQueue_) != 0) {
            // Preparing fails while the queue still holds events, so they are handed out before
            // the next try.
            if (!dispatchReadingThreadQueue()) {
                askMainThreadToDispatch();
                return;
            }
        }
        int ready = 0;
        do {
            ready = ::poll(descriptors, std::size(descriptors), -1);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0 || descriptors[1].revents != 0) {
            // A prepared read must be either done or cancelled; otherwise another thread reading
            // the display would wait for this one forever.
            wl_display_cancel_read(display_);
            return;
        }
        // Sorts events into the queues of their objects, so this may also bring events for the
        // main thread.
        const bool read = wl_display_read_events(display_) >= 0;
        dispatchReadingThreadQueue();
        // Also when the connection failed, so the main thread learns it.
        askMainThreadToDispatch();
        if (!read || failed()) {
            return;
        }
    }
}

bool WaylandConnection::dispatchReadingThreadQueue()
{
    const auto held = holdReadingThreadListeners();
    return wl_display_dispatch_queue_pending(display_, readingThreadQueue_) >= 0;
}

void WaylandConnection::askMainThreadToDispatch()
{
    // One queued call is enough for all events read before it runs.
    if (mainThreadDispatchAsked_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        &mainThreadDispatch_,
        [this] {
            // Cleared before dispatching, so events read meanwhile queue another call; cleared
            // afterwards, that request could be lost and the events left waiting.
            mainThreadDispatchAsked_ = false;
            dispatchPending();
            flush();
        },
        Qt::QueuedConnection);
}

void WaylandConnection::dispatchPending()
{
    if (!failed()) {
        wl_display_dispatch_pending(display_);
    }
}
