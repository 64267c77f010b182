#pragma once

#include "Services/LoopbackOAuthCallbackServerError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The minimal HTTP/1.1 server that receives the browser's redirect at the end of a
// ChatGPT sign-in. It listens on the loopback addresses only (127.0.0.1 and ::1, on one
// port, so a browser that resolves "localhost" to either reaches it), tries its ports in
// order, reads one request of at most 16 KiB per connection, answers every connection
// with a small fixed page and closes it, and hands the first request for the redirect
// path to its owner, once, as the URL "http://localhost:<port><target>" with the target
// exactly as received.
//
// Main thread only; the handlers run from the event loop, never from inside `start()`,
// and the owner may stop or destroy the server from inside any of them. Connections
// accepted before `stop()` or the server's destruction are still answered and closed.
class LoopbackOAuthCallbackServer {
public:
    using ReadyHandler = std::function<void(std::uint16_t port)>;
    using CallbackHandler = std::function<void(const std::string& url)>;
    using FailureHandler = std::function<void(const LoopbackOAuthCallbackServerError& error)>;

    // The sign-in's ports: 1455, then 1457.
    static std::vector<std::uint16_t> defaultPorts();

    // Stores the handlers; nothing is opened yet.
    LoopbackOAuthCallbackServer(ReadyHandler onReady, CallbackHandler onCallback, FailureHandler onFailure,
                                std::vector<std::uint16_t> ports = defaultPorts());
    ~LoopbackOAuthCallbackServer();
    LoopbackOAuthCallbackServer(const LoopbackOAuthCallbackServer&) = delete;
    LoopbackOAuthCallbackServer& operator=(const LoopbackOAuthCallbackServer&) = delete;

    // Listens on the first port that is free on both loopback addresses (on 127.0.0.1
    // alone where the machine has no IPv6) and reports it through `onReady` on the next
    // event-loop turn. Does nothing while listening. Throws
    // LoopbackOAuthCallbackServerError (couldNotStart) when no port can be opened; later
    // failures reach `onFailure` only.
    void start();
    // Stops listening; safe when nothing is running.
    void stop();

private:
    class Core;
    std::shared_ptr<Core> core_;
};
