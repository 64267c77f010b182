#include "LoopbackRecordedRequest.h"

#include <algorithm>
#include <cctype>

std::optional<std::string> LoopbackRecordedRequest::header(std::string_view name) const
{
    const auto sameName = [name](const Header& header) {
        return std::ranges::equal(header.first, name, [](unsigned char left, unsigned char right) {
            return std::tolower(left) == std::tolower(right);
        });
    };
    if (const auto found = std::ranges::find_if(headers, sameName); found != headers.end()) {
        return found->second;
    }
    return std::nullopt;
}
