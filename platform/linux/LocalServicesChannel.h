#pragma once

#include "Ports/ServicesRequestChannel.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

// The running instance's request channel: a QLocalServer on a socket under the per-user runtime
// folder (`$XDG_RUNTIME_DIR/org.orvane.Orvane/`, 0700), so only this user can send. A lock file
// there makes "is an instance listening? remove a stale socket, listen" one step, so two starts
// never both listen. A request is its arguments (any bytes but NUL), at most 64 KiB, sent within
// 5 s; the answer is the handler's error text, empty when accepted.
//
// Frame: request = 4-byte big-endian length, then the arguments each followed by a NUL byte;
// answer = 4-byte big-endian length, then "ok", or "error" and a NUL byte and the text.
class LocalServicesChannel final : public ServicesRequestChannel {
public:
    static constexpr qsizetype maximumRequestBytes = 64 * 1024;
    static constexpr int requestTimeoutMilliseconds = 5000;

    // The longest socket path Qt listens on (measured with Qt 6.4): the address's 108 bytes less
    // the terminating NUL and one more.
    static constexpr qsizetype maximumSocketPathBytes = 106;

    // `$XDG_RUNTIME_DIR/org.orvane.Orvane`; without that variable, `org.orvane.Orvane` in the
    // user's cache folder (`$XDG_CACHE_HOME`, else `~/.cache`).
    static QString defaultFolder();

    struct ListenOutcome {
        enum class Kind { listening, anotherInstanceListens, failed };
        Kind kind = Kind::failed;
        // The channel, when listening.
        std::unique_ptr<LocalServicesChannel> channel;
        // When failed: one line saying what failed and where.
        std::string message;
    };
    // Becomes the listening instance; or finds another instance listening; or fails: the folder
    // is a symbolic link, not a folder, another user's, open to other users or cannot be made,
    // the socket's path is too long, or the lock or the socket cannot be set up there.
    static ListenOutcome listen(const QString& folder = defaultFolder());

    // Why `folder` cannot hold the channel (made when missing): the reasons `listen` fails for
    // before it tries the lock; none when it can.
    static std::optional<std::string> unusableFolder(const QString& folder = defaultFolder());
    // A channel that listens nowhere: it takes only this process's own requests (`submit`), for
    // an instance whose folder cannot be trusted.
    static std::unique_ptr<LocalServicesChannel> withoutListening();

    struct SendOutcome {
        // notAnswering: the instance took the connection but gave no answer within 5 s (a hung
        // process: the kernel accepts connections for it).
        enum class Kind { accepted, refused, notAnswering, noInstance };
        Kind kind = Kind::noInstance;
        // The instance's answer when refused.
        std::string message;
    };
    // Sends a request to the listening instance and waits for its answer (blocking, at most 5 s).
    // A request larger than the channel takes is refused here, unsent.
    static SendOutcome send(const std::vector<std::string>& arguments, const QString& folder = defaultFolder());

    ~LocalServicesChannel() override;

    void install(Handler handler) override;
    // Queues a request from this process itself (files given to the instance that started).
    void submit(std::vector<std::string> arguments);
    // Stops listening and reading before the application's teardown: waiting requests are
    // answered with `closedMessage`, requests still being read are dropped, and the handler is
    // let go; nothing is kept or handled afterwards.
    void close();

private:
    LocalServicesChannel(std::unique_ptr<QLocalServer> server);

    struct Pending;
    void accept();
    void read(QLocalSocket* socket);
    void answerWaiting();

    std::unique_ptr<QLocalServer> server_;
    Handler handler_;
    bool closed_ = false;
    std::deque<std::shared_ptr<Pending>> waiting_;
};
