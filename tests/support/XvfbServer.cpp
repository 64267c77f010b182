#include "XvfbServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Starts `arguments` with DISPLAY set (when given) and `keepOpen` left open in the child.
// posix_spawnp, not fork and setenv: the test's other threads may hold the allocator's or the
// environment's lock at the moment of a fork, and a forked child that takes it waits forever.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& display, int keepOpen = -1)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (display.empty() || std::strncmp(*variable, "DISPLAY=", 8) != 0) {
            variables.emplace_back(*variable);
        }
    }
    if (!display.empty()) {
        variables.push_back("DISPLAY=" + display);
    }
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (keepOpen >= 0) {
        // A descriptor duplicated onto itself loses its close-on-exec flag.
        posix_spawn_file_actions_adddup2(&actions, keepOpen, keepOpen);
    }
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(error));
    }
    return child;
}

// What a process that does not end is doing: its name and the kernel function it waits in.
std::string processState(pid_t process)
{
    const auto firstLine = [process](const char* file) {
        std::string line;
        if (FILE* stream = std::fopen(("/proc/" + std::to_string(process) + "/" + file).c_str(), "r")) {
            char buffer[256] = {};
            if (std::fgets(buffer, sizeof buffer, stream) != nullptr) {
                line = buffer;
            }
            std::fclose(stream);
        }
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        return line;
    };
    return "process " + firstLine("comm") + ", waiting in " + firstLine("wchan");
}

void terminate(pid_t process)
{
    if (process <= 0) {
        return;
    }
    kill(process, SIGTERM);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (waitpid(process, nullptr, WNOHANG) == process) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(process, SIGKILL);
    waitpid(process, nullptr, 0);
}

} // namespace

XvfbServer::XvfbServer(Options options)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    server_ = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", options.screen, "-nolisten", "tcp", "-noreset"},
        {}, fds[1]);
    close(fds[1]);

    std::string number;
    char character = 0;
    while (read(fds[0], &character, 1) == 1 && character != '\n') {
        number.push_back(character);
    }
    close(fds[0]);
    if (number.empty()) {
        terminate(server_);
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    display_ = ":" + number;

    // Each has taken over the screen before the test maps its first window.
    try {
        if (options.windowManager) {
            launch({"openbox", "--sm-disable"});
            awaitSelectionOwner("WM_S0", "openbox");
        }
        if (options.compositor) {
            launch({"picom", "--backend", "xrender"});
            awaitSelectionOwner("_NET_WM_CM_S0", "picom");
        }
    } catch (...) {
        stopAll();
        throw;
    }
}

// Waits up to twenty seconds (a busy machine) until the screen's `selection` has an owner: a
// window manager or compositor takes its manager selection as it takes over the screen.
void XvfbServer::awaitSelectionOwner(const std::string& selection, const std::string& program)
{
    xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(selection.size()), selection.c_str()),
        nullptr);
    const auto owned = [connection, atom] {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        const bool hasOwner = owner != nullptr && owner->owner != XCB_NONE;
        std::free(owner);
        return hasOwner;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool taken = false;
    while (atom != nullptr && !xcb_connection_has_error(connection) && !(taken = owned())
           && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::free(atom);
    xcb_disconnect(connection);
    if (!taken) {
        throw std::runtime_error(program + " did not take the screen's " + selection + " within 20 s");
    }
}

XvfbServer::~XvfbServer()
{
    stopAll();
}

void XvfbServer::stopAll()
{
    for (auto it = launched_.rbegin(); it != launched_.rend(); ++it) {
        terminate(*it);
    }
    launched_.clear();
    terminate(server_);
    server_ = -1;
}

pid_t XvfbServer::launch(const std::vector<std::string>& arguments)
{
    const pid_t process = spawn(arguments, display_);
    launched_.push_back(process);
    return process;
}

void XvfbServer::stop(pid_t process)
{
    terminate(process);
    launched_.erase(std::remove(launched_.begin(), launched_.end(), process), launched_.end());
}

int XvfbServer::run(const std::vector<std::string>& arguments)
{
    return run(arguments, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

// A tool that never ends (an X request left unanswered) fails the test that runs it, named,
// instead of holding the whole test program until its time runs out.
int XvfbServer::run(const std::vector<std::string>& arguments, const std::function<void()>& meanwhile)
{
    const pid_t process = spawn(arguments, display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(process, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::string command;
            for (const std::string& argument : arguments) {
                command += (command.empty() ? "" : " ") + argument;
            }
            std::fprintf(stderr, "XvfbServer: \"%s\" did not end within 60 s (%s), and was stopped\n", command.c_str(),
                         processState(process).c_str());
            terminate(process);
            return -1;
        }
        meanwhile();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
