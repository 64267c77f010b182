#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <string>

// Commands to the sway session Orvane runs in, through sway's IPC socket (SWAYSOCK). sway
// places a managed X window itself (floating ones in the middle of the output, moved back there
// whenever the window asks to move) and focuses every new one: only its own commands move
// the panel and keep the focus where it is. Main thread only; each command waits for sway's
// answer, which comes within a turn of sway's event loop.
class SwayCommands {
public:
    // None outside a sway session, or when its socket does not answer.
    static std::unique_ptr<SwayCommands> connectFromEnvironment();
    ~SwayCommands();
    SwayCommands(const SwayCommands&) = delete;
    SwayCommands& operator=(const SwayCommands&) = delete;

    // Runs a command (several, separated by commas or semicolons): whether every one succeeded.
    // A channel whose answer does not come in time runs no more commands.
    bool run(const std::string& command);

private:
    explicit SwayCommands(int socket) : socket_(socket) {}
    // Sends the command and reads sway's answer: none when it does not come in time.
    std::optional<QByteArray> exchange(const std::string& command);

    int socket_;
};
