#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A scripted answer of LoopbackHttpServer: status, headers and a body played step by
// step. The response ends after the last step unless a stall or a drop came first.
struct LoopbackResponse {
    using Header = std::pair<std::string, std::string>;

    enum class Framing {
        // Content-Length is the total of every send step, also those after a drop.
        contentLength,
        // Each send step is one chunk; the end sends the last (empty) chunk.
        chunked,
        // No length: the body ends when the server closes the connection.
        closeDelimited,
    };

    struct Step {
        struct Send {
            std::string bytes;
            bool operator==(const Send&) const = default;
        };
        struct Pause {
            std::chrono::milliseconds duration;
            bool operator==(const Pause&) const = default;
        };
        // Sends nothing more and keeps the connection open until the client closes it
        // or the server goes away.
        struct Stall {
            bool operator==(const Stall&) const = default;
        };
        // Resets the connection once the bytes before it have left the server.
        // QNetworkAccessManager may take such a break for the end of the body and
        // report no error: a client must not count on that error alone.
        struct Drop {
            bool operator==(const Drop&) const = default;
        };

        std::variant<Send, Pause, Stall, Drop> value;
        bool operator==(const Step&) const = default;
    };

    int status = 200;
    // Empty: the standard phrase of the status (none for uncommon ones).
    std::string reason;
    // Sent in order. The server adds Content-Length or Transfer-Encoding for the framing,
    // and Connection: close, unless a header of that name is already here.
    std::vector<Header> headers;
    Framing framing = Framing::contentLength;
    std::vector<Step> body;

    // A complete application/json answer.
    static LoopbackResponse json(int status, std::string body);
    // A 200 text/event-stream answer sending each event as one step.
    static LoopbackResponse sse(std::vector<std::string> events, Framing framing = Framing::chunked);
    static std::string standardReason(int status);

    LoopbackResponse& header(std::string name, std::string value);
    LoopbackResponse& send(std::string bytes);
    LoopbackResponse& pause(std::chrono::milliseconds duration);
    LoopbackResponse& stall();
    LoopbackResponse& drop();

    bool operator==(const LoopbackResponse&) const = default;
};
