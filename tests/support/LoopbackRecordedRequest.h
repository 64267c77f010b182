#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One request as LoopbackHttpServer received it: the parsed parts and the exact bytes.
struct LoopbackRecordedRequest {
    using Header = std::pair<std::string, std::string>;

    std::string method;
    // The request target as sent: path and query.
    std::string target;
    // In the order sent, names as spelled, values without surrounding blanks.
    std::vector<Header> headers;
    std::string body;
    // The request line, headers and body byte for byte.
    std::string raw;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;

    bool operator==(const LoopbackRecordedRequest&) const = default;
};
