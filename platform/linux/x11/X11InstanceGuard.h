#pragma once

#include "linux/x11/XcbConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// One Orvane per person and display, whatever becomes of the request channel's folder: the
// running instance owns an X selection named for the user on its display. Looking for an owner
// and taking it happen under a server grab, so two starts at one moment never both take it. A
// later start that finds it owned can ask the owner to show or toggle its panel with a client
// message to the owner's window; the owner hands on only those two requests, and the X server
// lets the selection go when the owner goes. Main thread only.
class X11InstanceGuard {
public:
    // The selection's name for this user.
    static std::string selectionName();
    // The client message's type, and the two requests it may carry (its data, NUL-padded).
    static constexpr const char* requestMessageType = "_ORVANE_INSTANCE_REQUEST";

    // Takes the guard on `display` ($DISPLAY when empty), or finds the instance that holds it;
    // none when the display cannot be reached.
    static std::unique_ptr<X11InstanceGuard> take(const std::string& display = {});
    ~X11InstanceGuard();
    X11InstanceGuard(const X11InstanceGuard&) = delete;
    X11InstanceGuard& operator=(const X11InstanceGuard&) = delete;

    // Whether this process holds it, else another instance does.
    bool isHeld() const { return held_; }
    // From a later start: asks the instance that holds the guard for `request`, the request
    // channel's show or toggle request; false when no instance holds it any more.
    bool ask(const std::string& request);
    // While held: the show and toggle requests later starts ask for, each once.
    void onRequest(std::function<void(const std::string& request)> handler);

private:
    X11InstanceGuard(std::unique_ptr<XcbConnection> connection, xcb_window_t window, bool held);
    void receive(const xcb_generic_event_t& event);

    std::unique_ptr<XcbConnection> connection_;
    // Ours when held, else the holder's.
    xcb_window_t window_;
    bool held_;
    std::function<void(const std::string&)> handler_;
    XcbConnection::Subscription subscription_;
};
