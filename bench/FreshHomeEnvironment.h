#pragma once

#include <filesystem>
#include <map>
#include <string>

// The environment of a program started in an empty home folder, with its XDG folders made
// and its runtime folder private, as a desktop session's is.
inline std::map<std::string, std::string> freshHomeEnvironment(const std::filesystem::path& home,
                                                               const std::filesystem::path& runtime)
{
    const std::map<std::string, std::string> environment{
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local" / "share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_STATE_HOME", (home / ".local" / "state").string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
    };
    for (const auto& [name, value] : environment) {
        if (name.starts_with("XDG_")) {
            std::filesystem::create_directories(value);
        }
    }
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    return environment;
}
