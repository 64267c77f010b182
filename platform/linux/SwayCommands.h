#pragma once

#include <QByteArray>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

// Commands to the sway session Orvane runs in, through sway's IPC socket (SWAYSOCK). sway
// places a managed X window itself (floating ones in the middle of the output, moved back there
// whenever the window asks to move) and focuses every new one: only its own commands move
// the panel and keep the focus where it is. Main thread only. Nothing waits on sway: the socket
// never blocks, commands go out as it takes them and their answers are read as they come, each
// within one deadline for the whole exchange; a command whose answer misses it ends the channel
// (a late answer would be taken for the next command's), and the panel is then placed as if
// there were no sway.
class SwayCommands {
public:
    using Completion = std::function<void(bool succeeded)>;
    static constexpr std::chrono::milliseconds answerDeadline{500};

    // None outside a sway session, or when its socket takes no connection at once.
    static std::unique_ptr<SwayCommands> connectFromEnvironment();
    ~SwayCommands();
    SwayCommands(const SwayCommands&) = delete;
    SwayCommands& operator=(const SwayCommands&) = delete;

    // Sends a command (several, separated by commas or semicolons); `done` hears, from the event
    // loop, whether every one succeeded. On an ended channel it fails at once.
    void run(const std::string& command, Completion done = {});
    // Waits at most `limit` for the answers of the commands sent so far, handing them out:
    // whether none is left waiting. For what must reach sway before the next step (rules before
    // a window first shows); `limit` is kept within a frame.
    bool settle(std::chrono::milliseconds limit);
    // Whether the channel still runs commands.
    bool isOpen() const { return socket_ >= 0; }

private:
    struct Pending {
        Completion done;
        std::chrono::steady_clock::time_point deadline;
    };

    explicit SwayCommands(int socket);
    void writeWhatFits();
    // Reads what has come and hands out every whole answer.
    void readAnswers();
    void end();
    void armDeadline();
    void updateNotifiers();

    int socket_;
    QByteArray outgoing_;
    QByteArray incoming_;
    std::deque<Pending> pending_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::unique_ptr<QTimer> deadline_;
};
