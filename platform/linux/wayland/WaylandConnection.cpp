#include "linux/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>

std::unique_ptr<WaylandConnection> WaylandConnection::connectToSession()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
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
    notifier_.reset();
    if (seat_) {
        wl_seat_destroy(seat_);
    }
    if (registry_) {
        wl_registry_destroy(registry_);
    }
    wl_display_disconnect(display_);
}

bool WaylandConnection::setUp()
{
    static const wl_registry_listener listener = {
        .global = &WaylandConnection::onGlobal,
        .global_remove = &WaylandConnection::onGlobalRemove,
    };
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip(display_) < 0) {
        return false;
    }
    seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
    if (!seat_) {
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        aboutToBlock_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            dispatchPending();
            flush();
        });
    }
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
    std::erase_if(connection->globals_, [name](const auto& entry) { return entry.second.name == name; });
}

void* WaylandConnection::bind(const wl_interface& interface, std::uint32_t maxVersion)
{
    const auto found = globals_.find(std::string_view(interface.name));
    if (found == globals_.end()) {
        return nullptr;
    }
    return wl_registry_bind(registry_, found->second.name, &interface, std::min(maxVersion, found->second.version));
}

bool WaylandConnection::roundtrip()
{
    return wl_display_roundtrip(display_) >= 0;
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

void WaylandConnection::readEvents()
{
    if (failed()) {
        // A closed connection stays readable: stop listening rather than spin.
        notifier_->setEnabled(false);
        return;
    }
    if (wl_display_prepare_read(display_) == 0) {
        wl_display_read_events(display_);
    }
    dispatchPending();
    if (failed()) {
        notifier_->setEnabled(false);
    }
}

void WaylandConnection::dispatchPending()
{
    if (!failed()) {
        wl_display_dispatch_pending(display_);
    }
}
