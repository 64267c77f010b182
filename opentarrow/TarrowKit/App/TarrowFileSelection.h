#pragma once

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

// The files a person chose: never empty. Access needs no grant on this system, so a selection
// is a plain list; withAccess() is where a caller uses the files.
class TarrowFileSelection {
public:
    explicit TarrowFileSelection(std::vector<std::filesystem::path> urls) : urls_(std::move(urls))
    {
        if (urls_.empty()) {
            throw std::invalid_argument("TarrowFileSelection: a selection holds at least one file");
        }
    }

    const std::vector<std::filesystem::path>& urls() const { return urls_; }
    const std::filesystem::path& url() const { return urls_.front(); }

    // Calls `body` with the files and returns its result; exceptions pass through.
    template <typename Body>
    decltype(auto) withAccess(Body&& body) const
    {
        return std::forward<Body>(body)(urls_);
    }

    bool operator==(const TarrowFileSelection&) const = default;

private:
    std::vector<std::filesystem::path> urls_;
};
