/*
 * Connects to the X server through xcb and feeds its events into Qt's event loop. Two paths end in
 * the same dispatch: the socket notifier, when the server sends data, and the dispatcher's
 * aboutToBlock signal, for events xcb queued while it read a reply. Handlers live in a shared map
 * under increasing ids. A Subscription holds a weak pointer to that map and its id, so it may
 * outlive the connection.
 */
#include "linux/x11/XcbConnection.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <xcb/randr.h>
#include <xcb/screensaver.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
// The XKB header names a member after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <vector>

XcbConnection::Subscription::Subscription(std::weak_ptr<std::map<int, EventHandler>> handlers, int id)
    : handlers_(std::move(handlers)), id_(id)
{
}

// Leaves id 0 in the source, so that its destructor does not erase the handler that now belongs to
// this object.
XcbConnection::Subscription::Subscription(Subscription&& other) noexcept
    : handlers_(std::move(other.handlers_)), id_(std::exchange(other.id_, 0))
{
}

XcbConnection::Subscription& XcbConnection::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Ends the subscription held so far. Overwriting id_ without this would leave the old
        // handler in the map with nothing left to remove it.
        reset();
        handlers_ = std::move(other.handlers_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

XcbConnection::Subscription::~Subscription()
{
    reset();
}

void XcbConnection::Subscription::reset()
{
    // The lock fails once the connection is gone, and the handlers went with it. Ids start at 1,
    // so 0 can mean "no subscription".
    if (auto handlers = handlers_.lock(); handlers && id_ != 0) {
        handlers->erase(id_);
    }
    id_ = 0;
    handlers_.reset();
}

XcbConnection::XcbConnection(const std::string& display)
{
    int screenNumber = 0;
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect reports failure through the connection's error state, not a null pointer, and
    // even a failed connection has to be released. That happens here because the destructor does
    // not run when the constructor throws.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw Error("Could not connect to the X server" + (display.empty() ? std::string() : " " + display) + ".");
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // For a display such as ":0.1" screenNumber is 1, so one step leads from the first screen to
    // the second.
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    screen_ = screens.data;
    // The extensions the adapters on this connection use, asked for together: each adapter's
    // own look-up then finds its answer here instead of waiting for the server in turn.
    for (xcb_extension_t* extension :
         {&xcb_xkb_id, &xcb_randr_id, &xcb_xfixes_id, &xcb_input_id, &xcb_screensaver_id}) {
        xcb_prefetch_extension_data(connection_, extension);
    }

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        while (auto* event = xcb_poll_for_event(connection_)) {
            dispatch(event);
        }
    });
    // Replies read while waiting can bring events along that the socket no longer announces.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        aboutToBlock_ =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { dispatchPending(); });
    }
}

bool XcbConnection::canConnect(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
}

XcbConnection::~XcbConnection()
{
    // The lambda captures `this` and the dispatcher outlives this object, so the link has to be
    // cut by hand.
    QObject::disconnect(aboutToBlock_);
    // Goes before xcb_disconnect closes the descriptor it watches.
    notifier_.reset();
    handlers_.reset();
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

xcb_atom_t XcbConnection::atom(std::string_view name)
{
    const std::string key(name);
    if (const auto found = atoms_.find(key); found != atoms_.end()) {
        return found->second;
    }
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(key.size()), key.data());
    auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    // A failed look-up is not remembered, so the next call asks the server again.
    if (atom != XCB_ATOM_NONE) {
        atoms_.emplace(key, atom);
    }
    return atom;
}

XcbConnection::Subscription XcbConnection::subscribe(EventHandler handler)
{
    const int id = nextHandlerID_++;
    handlers_->emplace(id, std::move(handler));
    return Subscription(handlers_, id);
}

void XcbConnection::flush()
{
    xcb_flush(connection_);
}

bool XcbConnection::sync()
{
    // The cheapest request with a reply.
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    std::free(reply);
    return reply != nullptr;
}

void XcbConnection::dispatchPending()
{
    if (!connection_) {
        return;
    }
    while (auto* event = xcb_poll_for_queued_event(connection_)) {
        dispatch(event);
    }
}

void XcbConnection::dispatch(xcb_generic_event_t* event)
{
    const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
    // A handler may subscribe or unsubscribe others while it runs.
    const auto handlers = handlers_;
    // Works from a copy of the ids, as a handler may change the map. With ids 1, 2 and 3, if
    // handler 1 removes 2, the look-up of 2 fails and 3 still runs. A handler added meanwhile
    // starts with the next event.
    std::vector<int> ids;
    ids.reserve(handlers->size());
    for (const auto& [id, handler] : *handlers) {
        ids.push_back(id);
    }
    for (const int id : ids) {
        const auto found = handlers->find(id);
        if (found != handlers->end()) {
            // A copy, because a handler that ends its own subscription would otherwise destroy the
            // function while it is running.
            const auto handler = found->second;
            handler(*event);
        }
    }
}
