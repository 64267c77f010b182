/*
 * Keeps a request's headers as an ordered list and looks names up by linear search without regard
 * to case. Validation is a separate step, since setting a header checks nothing.
 */
#include "Support/HTTPRequest.h"

#include "Support/HTTPRequestError.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameName(std::string_view left, std::string_view right)
{
    // The four-iterator form also compares lengths, so a prefix does not match. Taking unsigned
    // char matters because tolower is undefined for negative values.
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

} // namespace

void HTTPRequest::setHeader(std::string name, std::string value)
{
    auto found = std::find_if(headers.begin(), headers.end(),
                              [&](const Header& header) { return sameName(header.first, name); });
    // The new header keeps the old position but brings its own spelling of the name.
    if (found != headers.end()) {
        *found = Header{std::move(name), std::move(value)};
    } else {
        headers.emplace_back(std::move(name), std::move(value));
    }
}

std::optional<std::string> HTTPRequest::header(std::string_view name) const
{
    auto found = std::find_if(headers.begin(), headers.end(),
                              [&](const Header& header) { return sameName(header.first, name); });
    return found == headers.end() ? std::nullopt : std::optional(found->second);
}

void HTTPRequest::validateHeaders() const
{
    // The explicit length keeps the NUL, where a plain literal would end.
    constexpr std::string_view lineBreaksAndNul("\r\n\0", 3);
    for (const auto& [name, value] : headers) {
        if (name.find_first_of(lineBreaksAndNul) != std::string::npos) {
            throw HTTPRequestError::invalidHeader({});
        }
        if (value.find_first_of(lineBreaksAndNul) != std::string::npos) {
            throw HTTPRequestError::invalidHeader(name);
        }
    }
}
