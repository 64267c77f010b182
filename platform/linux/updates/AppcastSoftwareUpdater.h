#pragma once

#include "Ports/AppcastItem.h"
#include "Ports/SoftwareUpdater.h"
#include "Ports/UpdateConfiguration.h"
#include "Support/CancellationToken.h"
#include "Support/LifetimeGuard.h"
#include "Support/SerialWorker.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class HTTPTransport;
class SoftwareUpdateUserDriver;

// The updater: reads the feed (at most 1 MiB) through the HTTP transport, offers the
// newest signed release above this build, and on request downloads its file into the
// person's Downloads folder, where it appears only once its length and Ed25519
// signature are right; then the file manager shows it. A file the feed declares larger
// than 2 GiB, or larger than the free space in Downloads, is not fetched at all. Nothing
// downloaded is ever run or installed. Redirects are followed only to HTTPS, and a feed
// on loopback only within loopback. Main thread only.
class AppcastSoftwareUpdater final : public SoftwareUpdater {
public:
    static constexpr std::size_t maximumFeedBytes = 1024 * 1024;
    static constexpr std::int64_t maximumDownloadBytes = std::int64_t{2} * 1024 * 1024 * 1024;
    static constexpr auto downloadFailureMessage = "Couldn’t download the update. Try again later.";
    static constexpr auto tooLargeMessage = "Couldn’t download the update: the file is larger than 2 GB.";
    static constexpr auto insufficientSpaceMessage =
        "Couldn’t download the update: there isn’t enough free space in your Downloads folder.";

    // `configuration` should have passed UpdateConfigurationValidator; `currentVersion`
    // is this build's dotted version.
    AppcastSoftwareUpdater(HTTPTransport& transport, UpdateConfiguration configuration, std::string currentVersion,
                           SoftwareUpdateUserDriver& userDriver);
    ~AppcastSoftwareUpdater() override;

    void setDelegate(SoftwareUpdaterDelegate* delegate) override { delegate_ = delegate; }
    void start() override { started_ = true; }
    void checkForUpdateInformation() override;
    void checkForUpdates() override;

    // Tests shorten it.
    std::chrono::milliseconds inactivityTimeout{30'000};
    // The bytes free for us in a folder, none when unknown; tests replace it. Called off the
    // main thread.
    std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)> availableSpace = freeSpace;

private:
    static std::optional<std::uintmax_t> freeSpace(const std::filesystem::path& folder);
    void beginCycle(bool interactive);
    QCoro::Task<> runCycle(LifetimeGuard::Watcher watcher, CancellationToken token, bool interactive);
    QCoro::Task<std::optional<AppcastItem>> fetchNewestOffer(CancellationToken token);
    void beginDownload(AppcastItem item);
    QCoro::Task<> runDownload(LifetimeGuard::Watcher watcher, CancellationToken token, AppcastItem item);
    QCoro::Task<std::filesystem::path> downloadVerified(LifetimeGuard::Watcher watcher, CancellationToken token,
                                                        AppcastItem item);
    bool isAllowedFileURL(const std::string& url) const;

    HTTPTransport* transport_;
    UpdateConfiguration configuration_;
    std::string publicKey_;
    std::string currentVersion_;
    SoftwareUpdateUserDriver* userDriver_;
    SoftwareUpdaterDelegate* delegate_ = nullptr;
    bool started_ = false;
    std::optional<CancellationToken> cycleToken_;
    std::optional<CancellationToken> downloadToken_;
    // File work and the signature check, off the main thread.
    SerialWorker worker_;
    LifetimeGuard guard_;
};
