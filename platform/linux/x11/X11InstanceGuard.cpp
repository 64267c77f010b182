/*
 * Keeps one instance per user on a display by owning an X selection, and lets a later start pass
 * short requests to the owner. take() settles the role: the holder owns `window_` and serves
 * requests in receive(), while for a later start `window_` is the holder's window, to be used with
 * ask() and then answered(). Requests and answers share one message layout, a word followed by the
 * window to reply to. A holder whose selection is taken claims it back a limited number of times
 * and tells its handler of the loss.
 */
#include "linux/x11/X11InstanceGuard.h"

#include "linux/x11/XcbReply.h"
#include "Ports/ServicesRequestChannel.h"

#include <xcb/res.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// A request's word takes the first 16 bytes of the message's 20; the window for the answer the
// last 4.
constexpr std::size_t wordBytes = 16;

// A failed request reads the same as a selection without an owner.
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

// The confirm request is answered without reaching the handler, so a start can check that the
// holder responds without setting anything off.
bool isAnswered(const std::string& request)
{
    return isPassedOn(request) || request == X11InstanceGuard::confirmRequest;
}

xcb_client_message_event_t message(xcb_window_t window, xcb_atom_t type, const std::string& word,
                                   xcb_window_t answerWindow)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 8;
    message.window = window;
    message.type = type;
    // At most 15 bytes are copied into the zeroed message, so the 16th stays zero and ends the
    // word. A 20-letter word would arrive as its first 15 letters.
    std::memcpy(message.data.data8, word.data(), std::min(word.size(), wordBytes - 1));
    std::memcpy(message.data.data8 + wordBytes, &answerWindow, sizeof answerWindow);
    return message;
}

std::string wordOf(const xcb_client_message_event_t& message)
{
    const char* data = reinterpret_cast<const char*>(message.data.data8);
    // The bound keeps a word without a zero byte from running on into the window id behind it.
    return std::string(data, strnlen(data, wordBytes));
}

} // namespace

std::string X11InstanceGuard::selectionName()
{
    // The user id keeps several users on one display apart: user 1000 gets a name ending in U1000.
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
    // Looked up before the server is grabbed, since other clients stand still during the grab.
    const xcb_atom_t selection = connection->atom(selectionName());
    connection->atom(requestMessageType);
    connection->atom(answerMessageType);
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t overrideRedirect = 1;
    // An unmapped one-pixel window that takes no part in drawing; it serves as the selection's
    // owner and as the address for messages.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection->rootWindow(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // No other client runs between the look and the take.
    xcb_grab_server(c);
    xcb_window_t owner = selectionOwner(c, selection);
    if (owner == XCB_NONE) {
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        // Setting an owner brings no reply, so the owner is asked for again to learn whether the
        // claim took effect.
        owner = selectionOwner(c, selection);
    }
    xcb_ungrab_server(c);
    connection->flush();
    // Null stands for this as well as for a display that could not be opened; another running
    // instance gives a guard that does not hold.
    if (owner == XCB_NONE) {
        return nullptr;
    }
    // A later start keeps the holder's window in `owner` and no longer needs its own.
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
    // A later start reads its answers in answered(); where an event loop runs beside it (a test,
    // or a start made by a running program), the connection's own dispatch may take them first.
    subscription_ = connection_->subscribe([this](const xcb_generic_event_t& event) { receive(event); });
}

X11InstanceGuard::~X11InstanceGuard()
{
    // Without the selection, `window_` belongs to the other instance and must not be destroyed.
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
    // The holder has nobody to ask, and a word the holder does not answer would keep answered()
    // waiting until its deadline.
    if (held_ || !isAnswered(request)) {
        return false;
    }
    xcb_connection_t* c = connection_->get();
    // The holder may have quit or been replaced since take(), which would make `window_` out of
    // date.
    if (selectionOwner(c, connection_->atom(selectionName())) != window_) {
        return false;
    }
    // Made at the first request and kept, so answers to later requests arrive at the same window.
    if (answerWindow_ == XCB_NONE) {
        answerWindow_ = xcb_generate_id(c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, answerWindow_, connection_->rootWindow(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                          &overrideRedirect);
    }
    const xcb_client_message_event_t event =
        message(window_, connection_->atom(requestMessageType), request, answerWindow_);
    // With no event mask, the event goes to the client that made the window.
    xcb_send_event(c, false, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // The request counts as outstanding only after the round trip succeeded, so a failed send does
    // not make answered() wait.
    if (!connection_->sync()) {
        return false;
    }
    ++unanswered_;
    return true;
}

// Returns true at once when nothing is outstanding.
bool X11InstanceGuard::answered(QDeadlineTimer deadline)
{
    xcb_connection_t* c = connection_->get();
    const xcb_atom_t answerType = connection_->atom(answerMessageType);
    // A later start runs no event loop: it reads its own connection here.
    while (unanswered_ > 0) {
        // The queue is emptied before waiting on the socket: xcb may already have read an answer
        // into memory, and poll() would not wake for it.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto owned = ownedXcbReply(event);
            countAnswer(*event, answerType);
        }
        if (unanswered_ == 0 || deadline.hasExpired() || xcb_connection_has_error(c)) {
            break;
        }
        // Waits at most 100 ms at a time: 250 ms left become waits of about 100, 100 and 50. A
        // deadline that never expires gives -1, which poll() takes as no time limit.
        pollfd socket{.fd = xcb_get_file_descriptor(c), .events = POLLIN, .revents = 0};
        ::poll(&socket, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    return unanswered_ == 0;
}

std::optional<std::string> X11InstanceGuard::holderChannelFolder()
{
    xcb_connection_t* c = connection_->get();
    // The length is in 32-bit units, so 4096 / 4 reads up to 4096 bytes.
    const auto reply = ownedXcbReply(xcb_get_property_reply(
        c,
        xcb_get_property(c, false, window_, connection_->atom(channelFolderProperty), connection_->atom("UTF8_STRING"),
                         0, 4096 / 4),
        nullptr));
    // A holder that has not published its folder gives a reply without a type, which differs from
    // a published empty text.
    if (!reply || reply->format != 8 || reply->type == XCB_NONE) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       std::size_t(xcb_get_property_value_length(reply.get())));
}

std::optional<pid_t> X11InstanceGuard::holderProcess()
{
    return processOf(window_);
}

std::optional<pid_t> X11InstanceGuard::processOf(xcb_window_t window)
{
    xcb_connection_t* c = connection_->get();
    // The X-Resource extension is asked first because there the server itself names the process.
    // The window property is only what the client wrote, and it serves when the extension is
    // absent or its request fails.
    const xcb_query_extension_reply_t* resources = xcb_get_extension_data(c, &xcb_res_id);
    if (resources && resources->present) {
        const xcb_res_client_id_spec_t spec{.client = window, .mask = XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const auto reply =
            ownedXcbReply(xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
        if (reply) {
            for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
                 xcb_res_client_id_value_next(&ids)) {
                if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0
                    && xcb_res_client_id_value_value_length(ids.data) >= 1) {
                    return pid_t(*xcb_res_client_id_value_value(ids.data));
                }
            }
        }
    }
    const auto reply = ownedXcbReply(xcb_get_property_reply(
        c, xcb_get_property(c, false, window, connection_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4) {
        return pid_t(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
    }
    return std::nullopt;
}

void X11InstanceGuard::onRequest(std::function<void(const std::string& request)> handler)
{
    handler_ = std::move(handler);
}

void X11InstanceGuard::publishChannelFolder(const std::string& folder)
{
    // For a later start this would overwrite the property on the other instance's window.
    if (!held_) {
        return;
    }
    xcb_change_property(connection_->get(), XCB_PROP_MODE_REPLACE, window_, connection_->atom(channelFolderProperty),
                        connection_->atom("UTF8_STRING"), 8, std::uint32_t(folder.size()), folder.data());
    connection_->flush();
}

void X11InstanceGuard::onLost(std::function<void(std::optional<pid_t> taker, bool tookBack)> handler)
{
    lostHandler_ = std::move(handler);
}

void X11InstanceGuard::countAnswer(const xcb_generic_event_t& event, xcb_atom_t answerType)
{
    // The zero check keeps a surplus answer from pushing the count below zero.
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE || unanswered_ == 0) {
        return;
    }
    const auto& answer = reinterpret_cast<const xcb_client_message_event_t&>(event);
    // Answers are counted, not matched to their words: two requests need two answers, in whichever
    // order they come.
    if (answer.window == answerWindow_ && answer.type == answerType && answer.format == 8) {
        --unanswered_;
    }
}

void X11InstanceGuard::receive(const xcb_generic_event_t& event)
{
    if (!held_) {
        countAnswer(event, connection_->atom(answerMessageType));
        return;
    }
    const auto type = event.response_type & 0x7f;
    if (type == XCB_SELECTION_CLEAR) {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        // In this event `owner` is the window that lost the selection, not the one that took it.
        if (clear.owner == window_ && clear.selection == connection_->atom(selectionName())) {
            lost();
        }
        return;
    }
    if (type != XCB_CLIENT_MESSAGE) {
        return;
    }
    const auto& request = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (request.window != window_ || request.format != 8 || request.type != connection_->atom(requestMessageType)) {
        return;
    }
    const std::string word = wordOf(request);
    if (!isAnswered(word)) {
        return;
    }
    // The handler runs before the answer is sent, so an answer tells the sender that it has
    // returned. Without a handler the request is still answered.
    if (isPassedOn(word) && handler_) {
        handler_(word);
    }
    xcb_window_t answerWindow = XCB_NONE;
    std::memcpy(&answerWindow, request.data.data8 + wordBytes, sizeof answerWindow);
    if (answerWindow != XCB_NONE) {
        const xcb_client_message_event_t answer =
            message(answerWindow, connection_->atom(answerMessageType), word, XCB_NONE);
        xcb_send_event(connection_->get(), false, answerWindow, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&answer));
        connection_->flush();
    }
}

void X11InstanceGuard::lost()
{
    xcb_connection_t* c = connection_->get();
    const xcb_atom_t selection = connection_->atom(selectionName());
    const xcb_window_t taker = selectionOwner(c, selection);
    // The selection can be back here by the time the event is read, and then nothing is lost.
    if (taker == window_) {
        return;
    }
    // Let go already, and said so.
    if (takenBack_ > takeBackLimit) {
        return;
    }
    // Looked up before taking the selection back, as the taker may quit once it loses it. No taker
    // means the selection was already let go again.
    const std::optional<pid_t> process = taker == XCB_NONE ? std::nullopt : processOf(taker);
    // With a limit of 2, the first two losses find 0 and 1 and are taken back. The third finds 2,
    // lets go and is reported so; the count is then 3, and the check above silences later ones.
    const bool takesBack = takenBack_++ < takeBackLimit;
    if (takesBack) {
        xcb_set_selection_owner(c, window_, selection, XCB_CURRENT_TIME);
        connection_->sync();
    }
    if (lostHandler_) {
        lostHandler_(process, takesBack);
    }
}
