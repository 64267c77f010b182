#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Which redirects the transport follows for one request. A redirect it does not follow
// is the answer: the caller gets the 3xx status with its headers and body, and the
// redirect's target receives nothing.
//
// - followNone(), the default: every 3xx is the answer. Requests that carry a key, a
//   token or a body meant for one server use it, so nothing of theirs reaches another.
// - followSameOrigin(): follows a redirect whose target has the scheme, host and port of
//   the URL that was redirected (so never from HTTPS to HTTP, nor to another port).
// - followTo(origins): follows a redirect whose target's origin is one of `origins`,
//   each written "scheme://host" or "scheme://host:port" (a port left out is the
//   scheme's default; scheme and host are compared without regard to case). List only
//   servers trusted with the whole request.
// - followSecure(): for downloads that are checked on arrival (update feeds and files):
//   from a URL on loopback (127.0.0.1, ::1, localhost) only to another on loopback, so
//   a plain-HTTP server on this machine never sends the request elsewhere; from any
//   other URL only to an HTTPS URL.
//
// A followed redirect sends the request again to the target with the same headers:
// 307 and 308 keep the method and the body; 303, and 301 or 302 of a POST, turn it into
// a GET without body. A Location that is missing or not a URL leaves the 3xx as the
// answer. At most `maximumRedirects` are followed in a row; the next 3xx is the answer.
struct HTTPRedirectPolicy {
    struct FollowNone {
        bool operator==(const FollowNone&) const = default;
    };
    struct FollowSameOrigin {
        bool operator==(const FollowSameOrigin&) const = default;
    };
    struct FollowTo {
        std::vector<std::string> origins;
        bool operator==(const FollowTo&) const = default;
    };
    struct FollowSecure {
        bool operator==(const FollowSecure&) const = default;
    };

    static constexpr int maximumRedirects = 10;

    std::variant<FollowNone, FollowSameOrigin, FollowTo, FollowSecure> value;

    static HTTPRedirectPolicy followNone() { return {FollowNone{}}; }
    static HTTPRedirectPolicy followSameOrigin() { return {FollowSameOrigin{}}; }
    static HTTPRedirectPolicy followTo(std::vector<std::string> origins) { return {FollowTo{std::move(origins)}}; }
    static HTTPRedirectPolicy followSecure() { return {FollowSecure{}}; }

    // Whether a redirect of the request for `from` to `to` (both absolute URLs) is
    // followed. A URL that cannot be read, or one with a user name or password, never is.
    bool follows(std::string_view from, std::string_view to) const;

    bool operator==(const HTTPRedirectPolicy&) const = default;
};
