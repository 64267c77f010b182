#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

struct AppUpdate;

// The updater's window for a check the person asked for, and for the download that may
// follow. Main thread only.
class SoftwareUpdateUserDriver {
public:
    virtual ~SoftwareUpdateUserDriver() = default;

    // An update is offered; `download` starts fetching it, at most once.
    virtual void showUpdateFound(const AppUpdate& update, std::function<void()> download) = 0;
    virtual void showDownloadProgress(std::int64_t receivedBytes, std::int64_t expectedBytes) = 0;
    // The downloaded file's signature is good; it now lies at `file`.
    virtual void showDownloadVerified(const std::filesystem::path& file) = 0;
    virtual void showUpToDate() = 0;
    virtual void showFailure(const std::string& message) = 0;
};
