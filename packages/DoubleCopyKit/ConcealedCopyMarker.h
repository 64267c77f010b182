#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// The marker a password manager offers beside a secret it copies. A copy that offers it is
// concealed, whatever its value says: the marker is never read (its value could be made as
// large as any copy), and nothing else of the copy is asked for. The monitor never counts
// such a copy as made with the shortcut.
struct ConcealedCopyMarker {
    ConcealedCopyMarker() = delete;

    static constexpr std::string_view type = "x-kde-passwordManagerHint";

    // Whether a copy that declares `types` is concealed.
    static bool isDeclaredIn(const std::vector<std::string>& types)
    {
        return std::find(types.begin(), types.end(), type) != types.end();
    }
};
