#pragma once

#include "App/ServicesRequestChannel.h"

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

    // `$XDG_RUNTIME_DIR/org.orvane.Orvane` (Qt's per-user fallback when the variable is unset).
    static QString defaultFolder();

    // Becomes the listening instance, or none when another instance already listens (or the
    // folder cannot be made private to this user).
    static std::unique_ptr<LocalServicesChannel> listen(const QString& folder = defaultFolder());

    struct SendOutcome {
        enum class Kind { accepted, refused, noInstance };
        Kind kind = Kind::noInstance;
        // The instance's answer when refused.
        std::string message;
    };
    // Sends a request to the listening instance and waits for its answer (blocking, at most 5 s).
    static SendOutcome send(const std::vector<std::string>& arguments, const QString& folder = defaultFolder());

    ~LocalServicesChannel() override;

    void install(Handler handler) override;
    // Queues a request from this process itself (files given to the instance that started).
    void submit(std::vector<std::string> arguments);

private:
    LocalServicesChannel(std::unique_ptr<QLocalServer> server);

    struct Pending;
    void accept();
    void read(QLocalSocket* socket);
    void answerWaiting();

    std::unique_ptr<QLocalServer> server_;
    Handler handler_;
    std::deque<std::shared_ptr<Pending>> waiting_;
};
