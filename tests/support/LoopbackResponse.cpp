#include "LoopbackResponse.h"

LoopbackResponse LoopbackResponse::json(int status, std::string body)
{
    LoopbackResponse response{.status = status, .headers = {{"Content-Type", "application/json"}}};
    response.send(std::move(body));
    return response;
}

LoopbackResponse LoopbackResponse::sse(std::vector<std::string> events, Framing framing)
{
    LoopbackResponse response{
        .headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}},
        .framing = framing,
    };
    for (auto& event : events) {
        response.send(std::move(event));
    }
    return response;
}

std::string LoopbackResponse::standardReason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

LoopbackResponse& LoopbackResponse::header(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

LoopbackResponse& LoopbackResponse::send(std::string bytes)
{
    body.emplace_back(Step::Send{std::move(bytes)});
    return *this;
}

LoopbackResponse& LoopbackResponse::pause(std::chrono::milliseconds duration)
{
    body.emplace_back(Step::Pause{duration});
    return *this;
}

LoopbackResponse& LoopbackResponse::stall()
{
    body.emplace_back(Step::Stall{});
    return *this;
}

LoopbackResponse& LoopbackResponse::drop()
{
    body.emplace_back(Step::Drop{});
    return *this;
}
