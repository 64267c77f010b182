#pragma once

#include "linux/x11/XcbConnection.h"

#include <QDeadlineTimer>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// One Orvane per person and display, whatever becomes of the request channel's folder: the
// running instance owns an X selection named for the user on its display. Looking for an owner
// and taking it happen under a server grab, so two starts at one moment never both take it. A
// later start that finds it owned can ask the owner to show or toggle its panel with a client
// message to the owner's window, naming a window of its own for the answer; the owner hands on
// only those two requests, and answers every request it knows once it has handed it on. Any X
// client may own the selection: only an answer tells an Orvane from it. The X server lets the
// selection go when the owner goes; another client that takes it from the owner gets it taken
// back. Main thread only.
class X11InstanceGuard {
public:
    // The selection's name for this user.
    static std::string selectionName();
    // The client message's type, and the requests it may carry (its first 16 bytes, NUL-padded;
    // the last 4 the window the answer goes to, or none).
    static constexpr const char* requestMessageType = "_ORVANE_INSTANCE_REQUEST";
    // The holder's answer to a request: the request's word, sent to the window the request named.
    static constexpr const char* answerMessageType = "_ORVANE_INSTANCE_ANSWER";
    // A request the holder only answers: whether an Orvane that answers holds the guard.
    static constexpr const char* confirmRequest = "confirm";
    // The holder window's property naming the folder its request channel listens in (empty when
    // it listens nowhere).
    static constexpr const char* channelFolderProperty = "_ORVANE_INSTANCE_CHANNEL";
    // How often the holder takes the selection back from clients that take it.
    static constexpr int takeBackLimit = 5;

    // Takes the guard on `display` ($DISPLAY when empty), or finds the instance that holds it;
    // none when the display cannot be reached.
    static std::unique_ptr<X11InstanceGuard> take(const std::string& display = {});
    ~X11InstanceGuard();
    X11InstanceGuard(const X11InstanceGuard&) = delete;
    X11InstanceGuard& operator=(const X11InstanceGuard&) = delete;

    // Whether this process holds it, else another instance does.
    bool isHeld() const { return held_; }

    // From a later start: asks the holder for `request` (the request channel's show or toggle
    // request, or `confirmRequest`); false when no instance holds the guard any more.
    bool ask(const std::string& request);
    // Whether the holder answered every request asked, waiting for the answers until `deadline`.
    // An earlier Orvane hands show and toggle on without answering; a client that is not Orvane
    // answers nothing.
    bool answered(QDeadlineTimer deadline);
    // The folder the holder's window names for its request channel; none where it names none.
    std::optional<std::string> holderChannelFolder();
    // The process of the client that holds the guard, where X tells it: the X-Resource
    // extension's client ids (a local client), else the window's _NET_WM_PID.
    std::optional<pid_t> holderProcess();

    // While held: the show and toggle requests later starts ask for, each once.
    void onRequest(std::function<void(const std::string& request)> handler);
    // While held: names the folder the request channel listens in (empty: nowhere).
    void publishChannelFolder(const std::string& folder);
    // While held: told when another client took the selection, with that client's process where
    // X tells it, and whether the guard took it back (it does so `takeBackLimit` times, then
    // lets it go).
    void onLost(std::function<void(std::optional<pid_t> taker, bool tookBack)> handler);

private:
    X11InstanceGuard(std::unique_ptr<XcbConnection> connection, xcb_window_t window, bool held);
    void receive(const xcb_generic_event_t& event);
    void countAnswer(const xcb_generic_event_t& event, xcb_atom_t answerType);
    void lost();
    std::optional<pid_t> processOf(xcb_window_t window);

    std::unique_ptr<XcbConnection> connection_;
    // Ours when held, else the holder's.
    xcb_window_t window_;
    bool held_;
    std::function<void(const std::string&)> handler_;
    std::function<void(std::optional<pid_t>, bool)> lostHandler_;
    int takenBack_ = 0;
    // A later start's window for the holder's answers, and the answers still to come.
    xcb_window_t answerWindow_ = XCB_NONE;
    int unanswered_ = 0;
    XcbConnection::Subscription subscription_;
};
