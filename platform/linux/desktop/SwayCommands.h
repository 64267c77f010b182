#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
    // The layout tree (sway's get_tree); none when the channel ended or the answer is no tree.
    using TreeAnswer = std::function<void(std::optional<QJsonObject> tree)>;
    static constexpr std::chrono::milliseconds answerDeadline{500};

    // None outside a sway session, or when its socket takes no connection at once.
    static std::unique_ptr<SwayCommands> connectFromEnvironment();
    ~SwayCommands();
    SwayCommands(const SwayCommands&) = delete;
    SwayCommands& operator=(const SwayCommands&) = delete;

    // Sends a command (several, separated by commas or semicolons); `done` hears, from the event
    // loop, whether every one succeeded. On an ended channel it fails at once.
    void run(const std::string& command, Completion done = {});
    // Asks for the layout tree; `done` hears the answer from the event loop.
    void getTree(TreeAnswer done);
    // The window (its container's id) that had the focus most recently in `tree` before the X
    // window `skipped`, on the focused output's visible workspace; none when no other window
    // is there.
    static std::optional<qint64> lastFocusedBefore(const QJsonObject& tree, std::uint32_t skipped);
    // Waits at most `limit` for the answers of the commands sent so far, handing them out:
    // whether none is left waiting. For what must reach sway before the next step (rules before
    // a window first shows); `limit` is kept within a frame.
    bool settle(std::chrono::milliseconds limit);
    // Whether the channel still runs commands.
    bool isOpen() const { return socket_ >= 0; }

private:
    // The answer's payload; none when the channel ended first.
    using Answer = std::function<void(std::optional<QByteArray> payload)>;
    struct Pending {
        Answer done;
        std::chrono::steady_clock::time_point deadline;
    };

    explicit SwayCommands(int socket);
    void send(std::uint32_t type, const QByteArray& payload, Answer done);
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
