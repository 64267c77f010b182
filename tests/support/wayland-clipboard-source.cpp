// Stands for a Wayland application that copies: sets the clipboard of the compositor named by
// WAYLAND_DISPLAY through the data control protocol, offering each TYPE=CONTENT argument's
// type. A content of "@silent" is never written (the pipe stays open and empty); "@trickle"
// is written a byte every 100 ms for as long as the reader keeps its pipe open; "@pause" is
// "a", then 600 ms later "b" and the end; "@bytes:N" is N bytes written in one call, as Qt's
// applications write a copy. Prints "set" once the compositor has the selection, and "asked
// TYPE" for every type it is asked for, and ends when another selection replaces it.
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <wayland-client.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::map<std::string, std::string> contents;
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

void send(void*, zwlr_data_control_source_v1*, const char* type, std::int32_t fd)
{
    const std::string& content = contents[type];
    std::printf("asked %s\n", type);
    std::fflush(stdout);
    if (content.starts_with("@bytes:")) {
        const std::string bytes(std::stoul(content.substr(7)), 'y');
        (void)!write(fd, bytes.data(), bytes.size());
        close(fd);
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

void sourceCancelled(void*, zwlr_data_control_source_v1*)
{
    cancelled = true;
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
    auto* source = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener sourceListener{.send = send, .cancelled = sourceCancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const auto separator = argument.rfind('=');
        const std::string type = argument.substr(0, separator);
        contents[type] = separator == std::string::npos ? std::string() : argument.substr(separator + 1);
        zwlr_data_control_source_v1_offer(source, type.c_str());
    }
    auto* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("set\n");
    std::fflush(stdout);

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
