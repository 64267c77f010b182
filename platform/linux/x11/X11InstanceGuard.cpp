#include "linux/x11/X11InstanceGuard.h"

#include "linux/x11/XcbReply.h"
#include "Ports/ServicesRequestChannel.h"

#include <unistd.h>

#include <cstring>

namespace {

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    const auto reply = ownedXcbReply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : XCB_NONE;
}

bool isPassedOn(const std::string& request)
{
    return request == ServicesRequestChannel::showPanelRequest || request == ServicesRequestChannel::togglePanelRequest;
}

} // namespace

std::string X11InstanceGuard::selectionName()
{
    return "_ORVANE_INSTANCE_U" + std::to_string(::getuid());
}

std::unique_ptr<X11InstanceGuard> X11InstanceGuard::take(const std::string& display)
{
    std::unique_ptr<XcbConnection> connection;
    try {
        connection = std::make_unique<XcbConnection>(display);
    } catch (const XcbConnection::Error&) {
        return nullptr;
    }
    xcb_connection_t* c = connection->get();
    const xcb_atom_t selection = connection->atom(selectionName());
    connection->atom(requestMessageType);
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection->rootWindow(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // No other client runs between the look and the take.
    xcb_grab_server(c);
    xcb_window_t owner = selectionOwner(c, selection);
    if (owner == XCB_NONE) {
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        owner = selectionOwner(c, selection);
    }
    xcb_ungrab_server(c);
    connection->flush();
    if (owner == XCB_NONE) {
        return nullptr;
    }
    const bool held = owner == window;
    if (!held) {
        xcb_destroy_window(c, window);
        connection->flush();
    }
    return std::unique_ptr<X11InstanceGuard>(new X11InstanceGuard(std::move(connection), owner, held));
}

X11InstanceGuard::X11InstanceGuard(std::unique_ptr<XcbConnection> connection, xcb_window_t window, bool held)
    : connection_(std::move(connection)), window_(window), held_(held)
{
    if (held_) {
        subscription_ = connection_->subscribe([this](const xcb_generic_event_t& event) { receive(event); });
    }
}

X11InstanceGuard::~X11InstanceGuard()
{
    if (!held_) {
        return;
    }
    // The server lets a closed connection's selections go only once it notices the close, and a
    // start at that moment would still find this instance and ask a window that is gone. The
    // selection goes with its owner's window, and the round trip returns once it has.
    xcb_destroy_window(connection_->get(), window_);
    connection_->sync();
}

bool X11InstanceGuard::ask(const std::string& request)
{
    if (held_ || !isPassedOn(request)) {
        return false;
    }
    xcb_connection_t* c = connection_->get();
    if (selectionOwner(c, connection_->atom(selectionName())) != window_) {
        return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 8;
    message.window = window_;
    message.type = connection_->atom(requestMessageType);
    std::memcpy(message.data.data8, request.data(), request.size());
    // With no event mask, the event goes to the client that made the window.
    xcb_send_event(c, false, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    return connection_->sync();
}

void X11InstanceGuard::onRequest(std::function<void(const std::string& request)> handler)
{
    handler_ = std::move(handler);
}

void X11InstanceGuard::receive(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return;
    }
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.window != window_ || message.format != 8 || message.type != connection_->atom(requestMessageType)) {
        return;
    }
    const char* data = reinterpret_cast<const char*>(message.data.data8);
    const std::string request(data, strnlen(data, sizeof message.data.data8));
    if (isPassedOn(request) && handler_) {
        handler_(request);
    }
}
