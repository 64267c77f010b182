#pragma once

#include <string>
#include <string_view>

// One streamed chat-completion event carrying `content` (already JSON-escaped).
inline std::string chunk(std::string_view content)
{
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + std::string(content) + "\"}}]}\n\n";
}
