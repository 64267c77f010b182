#include "XvfbServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Starts `arguments` with DISPLAY set (when given) and `keepOpen` left open in the child.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& display, int keepOpen = -1)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
        }
        if (keepOpen >= 0) {
            fcntl(keepOpen, F_SETFD, 0);
        }
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    return child;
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

    if (options.windowManager) {
        launch({"openbox", "--sm-disable"});
    }
    if (options.compositor) {
        launch({"picom", "--backend", "xrender"});
    }
    if (options.windowManager || options.compositor) {
        // Lets them take over the screen before the test maps its first window.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

XvfbServer::~XvfbServer()
{
    for (auto it = launched_.rbegin(); it != launched_.rend(); ++it) {
        terminate(*it);
    }
    terminate(server_);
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
            std::fprintf(stderr, "XvfbServer: \"%s\" did not end within 60 s, and was stopped\n", command.c_str());
            terminate(process);
            return -1;
        }
        meanwhile();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
