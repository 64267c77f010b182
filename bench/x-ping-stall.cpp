// How long a program's event loop stalls, seen from outside: sends _NET_WM_PING to every
// top-level X window of process PID that takes it, every 2 ms (one outstanding at a time), and
// prints the longest wait for an answer, in milliseconds, when it gets SIGTERM or after SECONDS.
// Toolkits answer the ping on their main thread, so the wait is that thread's stall.
//
//   x-ping-stall PID [SECONDS (60)]
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace {

// Set by the signal handlers and read by the loops in main, hence volatile sig_atomic_t, a type a
// handler may store to.
volatile std::sig_atomic_t stopped = 0;

// Blocks for the server's reply, so each call costs a round trip. An atom the server lacks is
// created, so XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

// The first top-level window of process `pid` whose WM_PROTOCOLS include _NET_WM_PING.
xcb_window_t pingableWindow(xcb_connection_t* connection, xcb_window_t root, std::uint32_t pid, xcb_atom_t pidAtom,
                            xcb_atom_t protocols, xcb_atom_t ping)
{
    // Only direct children of the root are looked at, in the server's bottom-to-top stacking
    // order.
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) {
        return XCB_WINDOW_NONE;
    }
    const auto* children = xcb_query_tree_children(tree);
    xcb_window_t found = XCB_WINDOW_NONE;
    for (int index = 0; index < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++index) {
        auto* owner = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, children[index], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // The length is in bytes, so 4 means exactly one 32-bit value. A window without the
        // property gives length 0, and the value is then not read.
        const bool ours = owner && xcb_get_property_value_length(owner) == 4
                          && *static_cast<std::uint32_t*>(xcb_get_property_value(owner)) == pid;
        std::free(owner);
        if (!ours) {
            continue;
        }
        auto* names = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, children[index], protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
        if (names) {
            const auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(names));
            // Bytes again: three atoms give 12 / 4 = 3 rounds, and an absent property gives none.
            // The request above caps the list at 32 atoms.
            for (int name = 0; name < xcb_get_property_value_length(names) / 4; ++name) {
                if (atoms[name] == ping) {
                    found = children[index];
                }
            }
        }
        std::free(names);
    }
    std::free(tree);
    return found;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: x-ping-stall PID [SECONDS]\n");
        return 2;
    }
    const auto pid = static_cast<std::uint32_t>(std::stoul(argv[1]));
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 60;
    std::signal(SIGTERM, [](int) { stopped = 1; });
    std::signal(SIGINT, [](int) { stopped = 1; });
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so failure shows only here.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "x-ping-stall: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    // Answers go to the root window, to those that watch its substructure.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);

    using Clock = std::chrono::steady_clock;
    // This one deadline covers the search for a window as well as the pings, on a clock that wall
    // time changes don't move.
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    xcb_window_t window = XCB_WINDOW_NONE;
    while (window == XCB_WINDOW_NONE && !stopped && Clock::now() < end) {
        window = pingableWindow(connection, root, pid, pidAtom, protocols, ping);
        if (window == XCB_WINDOW_NONE) {
            // Without descriptors poll only sleeps, and a signal cuts the sleep short. The pause
            // lets a process that has no window yet be searched again.
            poll(nullptr, 0, 100);
        }
    }
    if (window == XCB_WINDOW_NONE) {
        std::fprintf(stderr, "x-ping-stall: no window of process %u takes _NET_WM_PING\n", pid);
        return 1;
    }

    double longest = 0;
    std::uint32_t serial = 0;
    int answered = 0;
    while (!stopped && Clock::now() < end) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        // A new number for each ping, which the answer must carry back to be counted.
        message.data.data32[1] = ++serial;
        message.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        // The event sits in xcb's output buffer until flushed, so the time is taken only after
        // this.
        xcb_flush(connection);
        const auto sent = Clock::now();
        bool answer = false;
        while (!answer && !stopped && Clock::now() < end) {
            pollfd descriptor{.fd = xcb_get_file_descriptor(connection), .events = POLLIN, .revents = 0};
            // Returns as soon as the connection is readable. The 50 ms only bound how late a
            // signal or the deadline is noticed and don't round the measured wait.
            poll(&descriptor, 1, 50);
            // One wake-up can bring several events, among them window changes the root's mask also
            // selects, so the queue is emptied and a match, once found, is kept.
            while (auto* event = xcb_poll_for_event(connection)) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // The top bit of the type marks events sent by a client, as answers are, so it is
                // masked off. Answers to other programs' pings reach the root too, and the serial
                // tells them apart.
                answer = answer
                         || ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && reply->window == root
                             && reply->data.data32[0] == ping && reply->data.data32[1] == serial);
                std::free(event);
            }
        }
        if (answer) {
            ++answered;
            // Waits of 3.2, 41.7 and 5.0 ms end up printed as "41.7 3": the longest, then the
            // number of answers.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        poll(nullptr, 0, 2);
    }
    std::printf("%.1f %d\n", longest, answered);
    // Without a single answer the printed 0.0 measures nothing, so the exit status is 1.
    return answered > 0 ? 0 : 1;
}
