#pragma once

#include <filesystem>
#include <string_view>

// Where the history store keeps its files: the user's data folder, then the application
// identifier, then "OrvaneHistory". Checks nothing and creates nothing; the store makes
// the folder when it first writes.
class OrvaneHistoryLocation {
public:
    OrvaneHistoryLocation() = delete;

    // The application's identifier, naming its folders.
    static constexpr std::string_view applicationIdentifier = "org.orvane.Orvane";

    // Under $XDG_DATA_HOME (by default ~/.local/share).
    static std::filesystem::path defaultDirectory();

    // Under the given user data folder; an empty one stands for $HOME/.local/share.
    static std::filesystem::path directory(const std::filesystem::path& dataLocation);
};
