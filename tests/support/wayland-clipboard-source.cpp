// Stands for a Wayland application that copies: sets the clipboard of the compositor named by
// WAYLAND_DISPLAY through the data control protocol, offering each TYPE=CONTENT argument's
// type. A content of "@silent" is never written (the pipe stays open and empty); "@trickle"
// is written a byte every 100 ms for as long as the reader keeps its pipe open; "@pause" is
// "a", then 600 ms later "b" and the end; "@bytes:N" is N bytes written in one call, as Qt's
// applications write a copy (printing "wrote N in T ms" after). Prints "set" once the compositor has the selection, and "asked
// TYPE" for every type it is asked for, and ends when another selection replaces it.
//   wayland-clipboard-source --flood PAIRS WRITE_GAP_MS PAIR_GAP_MS TYPE=CONTENT...
// stands for a program that floods the clipboard: PAIRS texts, each set twice WRITE_GAP_MS apart,
// a pair beginning every PAIR_GAP_MS; each text is CONTENT followed by its pair's number. Prints
// "flooded" after the last write and ends when another selection replaces it.
//   wayland-clipboard-source --reoffer-unmarked GAP_MS TYPE=CONTENT...
// stands for a clipboard manager that sets a password manager's copy again GAP_MS later, without
// its marker: offers every TYPE=CONTENT, then the same but x-kde-passwordManagerHint.
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <wayland-client.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The contents of each source by type: the one source of a copy, or the many of a flood.
std::map<zwlr_data_control_source_v1*, std::map<std::string, std::string>> contents;
// The bytes of each "@bytes:N", made before the copy is set: an application holds what it copies.
std::map<std::string, std::string> madeBytes;
std::vector<int> silentPipes;
std::vector<int> tricklingPipes;
bool cancelled = false;
zwlr_data_control_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

void globalRemoved(void*, wl_registry*, std::uint32_t) {}

std::int64_t millisecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void send(void*, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd)
{
    const std::string& content = contents[source][type];
    std::printf("asked %s\n", type);
    std::fflush(stdout);
    if (content.starts_with("@bytes:")) {
        const std::string& bytes = madeBytes[content];
        const std::int64_t began = millisecondsNow();
        const auto written = write(fd, bytes.data(), bytes.size());
        close(fd);
        std::printf("wrote %zd in %lld ms\n", written, static_cast<long long>(millisecondsNow() - began));
        std::fflush(stdout);
    } else if (content == "@silent") {
        silentPipes.push_back(fd);
    } else if (content == "@trickle") {
        tricklingPipes.push_back(fd);
    } else if (content == "@pause") {
        if (fork() == 0) {
            (void)!write(fd, "a", 1);
            usleep(600'000);
            (void)!write(fd, "b", 1);
            _exit(0);
        }
        close(fd);
    } else {
        std::size_t written = 0;
        while (written < content.size()) {
            const auto length = write(fd, content.data() + written, content.size() - written);
            if (length <= 0) {
                break;
            }
            written += static_cast<std::size_t>(length);
        }
        close(fd);
    }
}

zwlr_data_control_source_v1* lastSource = nullptr;

// Only the newest source's replacement ends the program: a flood replaces its own sources.
void sourceCancelled(void*, zwlr_data_control_source_v1* source)
{
    cancelled = cancelled || source == lastSource;
    contents.erase(source);
    zwlr_data_control_source_v1_destroy(source);
}

// Serves the compositor's requests (the readers' asks) for `milliseconds`.
bool serveFor(wl_display* display, std::int64_t milliseconds)
{
    const std::int64_t end = millisecondsNow() + milliseconds;
    for (std::int64_t left = milliseconds; left > 0; left = end - millisecondsNow()) {
        wl_display_flush(display);
        pollfd descriptor{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
        if (poll(&descriptor, 1, int(left)) < 0) {
            return false;
        }
        if ((descriptor.revents & POLLIN) && wl_display_dispatch(display) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_IGN);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no compositor\n");
        return 1;
    }
    static const wl_registry_listener registryListener{.global = global, .global_remove = globalRemoved};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        std::fprintf(stderr, "no data control\n");
        return 1;
    }
    int first = 1;
    int pairs = 0;
    int writeGap = 0;
    int pairGap = 0;
    int reofferGap = -1;
    if (argc > 2 && std::strcmp(argv[1], "--reoffer-unmarked") == 0) {
        reofferGap = std::stoi(argv[2]);
        first = 3;
    } else if (argc > 4 && std::strcmp(argv[1], "--flood") == 0) {
        pairs = std::stoi(argv[2]);
        writeGap = std::stoi(argv[3]);
        pairGap = std::stoi(argv[4]);
        first = 5;
    }
    std::map<std::string, std::string> offered;
    for (int index = first; index < argc; ++index) {
        const std::string argument = argv[index];
        const auto separator = argument.rfind('=');
        offered[argument.substr(0, separator)] =
            separator == std::string::npos ? std::string() : argument.substr(separator + 1);
    }
    for (const auto& [type, content] : offered) {
        if (content.starts_with("@bytes:")) {
            madeBytes[content].assign(std::stoul(content.substr(7)), 'y');
        }
    }
    auto* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    const auto setSelection = [&](const std::string& suffix) {
        auto* source = zwlr_data_control_manager_v1_create_data_source(manager);
        static const zwlr_data_control_source_v1_listener sourceListener{.send = send, .cancelled = sourceCancelled};
        zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
        for (const auto& [type, content] : offered) {
            contents[source][type] = content + suffix;
            zwlr_data_control_source_v1_offer(source, type.c_str());
        }
        lastSource = source;
        zwlr_data_control_device_v1_set_selection(device, source);
    };
    if (reofferGap >= 0) {
        setSelection({});
        serveFor(display, reofferGap);
        offered.erase("x-kde-passwordManagerHint");
        setSelection({});
        wl_display_roundtrip(display);
        std::printf("set\n");
        std::fflush(stdout);
    } else if (pairs == 0) {
        setSelection({});
        wl_display_roundtrip(display);
        std::printf("set\n");
        std::fflush(stdout);
    } else {
        for (int pair = 1; pair <= pairs; ++pair) {
            const std::int64_t began = millisecondsNow();
            setSelection(" " + std::to_string(pair));
            serveFor(display, writeGap);
            setSelection(" " + std::to_string(pair));
            serveFor(display, pairGap - (millisecondsNow() - began));
        }
        std::printf("flooded\n");
        std::fflush(stdout);
    }

    while (!cancelled) {
        wl_display_flush(display);
        pollfd descriptor{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
        if (poll(&descriptor, 1, tricklingPipes.empty() ? -1 : 100) < 0) {
            break;
        }
        if (descriptor.revents & POLLIN) {
            if (wl_display_dispatch(display) < 0) {
                break;
            }
        }
        for (auto pipe = tricklingPipes.begin(); pipe != tricklingPipes.end();) {
            if (write(*pipe, "x", 1) == 1) {
                ++pipe;
            } else {
                close(*pipe);
                pipe = tricklingPipes.erase(pipe);
            }
        }
    }
    return 0;
}
