// Whole-process timings of update checks: reading a 1 MiB feed, and downloading and
// verifying a 100 MB update from loopback (time from "Download" until the file is
// verified and named, and this process's peak memory). The file is made, signed and
// served by a forked child, so only the updater's own memory counts.
//
//   UpdateTimings [--megabytes N]
#include "Ports/AppUpdate.h"
#include "Ports/SoftwareUpdateUserDriver.h"
#include "Ports/SoftwareUpdaterDelegate.h"
#include "Ports/UpdateConfiguration.h"
#include "linux/qt/QtNetworkHTTPTransport.h"
#include "linux/updates/AppcastFeedReader.h"
#include "linux/updates/AppcastSoftwareUpdater.h"

#include <QByteArray>
#include <QCoreApplication>

#include <sodium.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The parent forks before any Qt object exists. The child makes the payload, sends port, key and
// signature through a pipe and then serves one connection at a time, while the parent blocks on
// that pipe until the child closes its end. The parent next times the parsing of a feed built in
// memory, then points a real updater at the child. Driver turns the updater's callbacks into flags
// that the loops in main poll, and main ends by stopping the child before it deletes the folder.
struct Served {
    int port = 0;
    std::string publicKey; // base64
    std::string signature; // base64
};

std::string base64(const unsigned char* bytes, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)).toBase64().toStdString();
}

void writeAll(int descriptor, const std::string& bytes)
{
    // A single write may take only part of the data, so the rest is offered again from `done`. An
    // error ends the loop without a report to the caller.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

// In the child: makes and signs the file, reports port, key and signature through
// `report`, then serves "/feed.xml" (built by `feed`) and the file until killed.
[[noreturn]] void serve(const std::filesystem::path& file, std::size_t size, int report,
                        const std::function<std::string(const Served&)>& feed)
{
    {
        const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string block(1 << 20, '\0');
        // Each round fills a whole block, but the last write is cut to what remains: for
        // 100,000,000 bytes, 95 full blocks leave 385,280 bytes for the 96th.
        for (std::size_t written = 0; written < size; written += block.size()) {
            randombytes_buf(block.data(), block.size());
            writeAll(out, block.substr(0, std::min(block.size(), size - written)));
        }
        ::close(out);
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    unsigned char signature[crypto_sign_BYTES];
    const int in = ::open(file.c_str(), O_RDONLY);
    // Mapping lets the signature run over the whole file without a heap copy. `in` stays open
    // after the unmapping because every download is sent from it.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
    crypto_sign_detached(signature, nullptr, static_cast<const unsigned char*>(mapped), size, secretKey);
    ::munmap(mapped, size);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero from the initialiser, so bind picks a free one, which getsockname reads
    // back for the report.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    Served served{ntohs(address.sin_port), base64(publicKey, sizeof publicKey), base64(signature, sizeof signature)};
    // Sent only once the socket listens, so the parent can connect as soon as it knows the port;
    // early connections queue until accept. Closing the pipe right after is what ends the parent's
    // read loop.
    writeAll(report, std::to_string(served.port) + "\n" + served.publicKey + "\n" + served.signature + "\n");
    ::close(report);
    // The feed can only be built here, since its text contains the port and the signature.
    const std::string feedText = feed(served);

    while (true) {
        const int connection = ::accept(listener, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        // The request can arrive in pieces, so reading goes on until the blank line that ends its
        // headers, or until the peer closes or an error occurs.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const auto got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // Any request other than this one gets the file, whatever its path.
        if (request.starts_with("GET /feed.xml ")) {
            writeAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(feedText.size())
                                     + "\r\nConnection: close\r\n\r\n" + feedText);
        } else {
            writeAll(connection,
                     "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n");
            // With an explicit offset, sendfile leaves the position of `in` alone, so each
            // download starts at byte 0.
            off_t offset = 0;
            while (static_cast<std::size_t>(offset) < size) {
                if (::sendfile(connection, in, &offset, size - static_cast<std::size_t>(offset)) <= 0) {
                    break;
                }
            }
        }
        ::close(connection);
    }
}

// The arguments go into the XML unescaped, so they must hold no markup characters or quotes.
std::string feedItem(const std::string& version, const std::string& url, std::size_t length,
                     const std::string& signature)
{
    return "<item><title>Orvane " + version
           + "</title><description>Faster summaries, and fixes for long files.</description>" + "<orvane:version>"
           + version + "</orvane:version><enclosure url=\"" + url + "\" length=\"" + std::to_string(length)
           + "\" type=\"application/gzip\" orvane:signature=\"" + signature + "\"/></item>";
}

std::string feedOf(const std::string& items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><rss version="2.0" xmlns:orvane="https://orvane.org/xml/appcast"><channel><title>Orvane</title>)"
           + items + "</channel></rss>";
}

// Linux gives this figure in KiB, and it is a high-water mark that never falls: each later reading
// includes the peaks of earlier phases. RUSAGE_SELF leaves the child out.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Driver final : SoftwareUpdateUserDriver, SoftwareUpdaterDelegate {
    std::function<void()> download;
    bool verified = false;
    bool failed = false;
    // The start callback is kept rather than called, so that main can read the clock just before
    // it begins the download.
    void showUpdateFound(const AppUpdate&, std::function<void()> start) override { download = std::move(start); }
    double peakWhenReceived = 0;
    std::chrono::steady_clock::time_point receivedAt;
    void showDownloadProgress(std::int64_t received, std::int64_t expected) override
    {
        // Recording at the last byte separates the cost of receiving from that of the check that
        // follows.
        if (received == expected) {
            peakWhenReceived = peakMegabytes();
            receivedAt = std::chrono::steady_clock::now();
        }
    }
    void showDownloadVerified(const std::filesystem::path&) override { verified = true; }
    // The feed offers 2.0 to an updater at 1.0, so "up to date" is a failure here and must end the
    // wait in main.
    void showUpToDate() override { failed = true; }
    void showFailure(const std::string& message) override
    {
        std::fprintf(stderr, "failed: %s\n", message.c_str());
        failed = true;
    }
    void didFindValidUpdate(const AppcastItem&) override {}
    void didNotFindUpdate() override {}
    void didFinishUpdateCycle(const std::optional<std::string>&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    std::size_t megabytes = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--megabytes") == 0) {
            megabytes = std::strtoull(argv[i + 1], nullptr, 10);
        }
    }
    // Decimal megabytes: 100 gives 100,000,000 bytes, whereas the memory figures divide by 1024.
    const std::size_t size = megabytes * 1000 * 1000;
    // Done before the fork, so the child inherits an initialised library for its key and random
    // bytes.
    if (sodium_init() < 0) {
        return 1;
    }
    // mkdtemp overwrites the X characters in place, so this must be a writable array.
    char folderTemplate[] = "/tmp/orvane-update-timings-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(folderTemplate);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // serve never returns, so the child cannot run on into the parent's code below.
        serve(folder / "served.tar.gz", size, pipeEnds[1], [size](const Served& served) {
            return feedOf(feedItem("2.0", "http://127.0.0.1:" + std::to_string(served.port) + "/orvane-2.0.tar.gz",
                                   size, served.signature));
        });
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    // read returns 0 only when every write end is closed, which is why the parent has just closed
    // its own copy. Waiting here also keeps the making and signing of the file out of the timings.
    while (const auto got = ::read(pipeEnds[0], buffer, sizeof buffer)) {
        if (got < 0) {
            break;
        }
        report.append(buffer, static_cast<std::size_t>(got));
    }
    const auto firstBreak = report.find('\n');
    // For "40123\nKEY\n" the breaks are at 5 and 9, so the key is the 3 characters from 6. The
    // signature on the third line is not needed here, as it arrives in the feed.
    const auto secondBreak = report.find('\n', firstBreak + 1);
    const int port = std::atoi(report.substr(0, firstBreak).c_str());
    const std::string publicKey = report.substr(firstBreak + 1, secondBreak - firstBreak - 1);

    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "home/.config").c_str(), 1);
    // The verified file is not shown in the person's file manager.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // Created after the environment changes, so that Qt starts with the temporary folders and the
    // disabled bus.
    QCoreApplication application(argc, argv);
    std::printf("peak memory at start: %.0f MB\n", peakMegabytes());

    // Reading a 1 MiB feed: many items, the newest in the middle.
    {
        // Filler with the length of a real signature. The temporary string lives until the full
        // expression ends, so its pointer is valid during the call.
        const std::string signature = base64(reinterpret_cast<const unsigned char*>(std::string(64, 's').data()), 64);
        std::string items;
        // Bounded by size, not count; stopping 800 bytes short leaves room for the last item and
        // the wrapper.
        for (int i = 0; items.size() < 1024 * 1024 - 800; ++i) {
            items += feedItem("1." + std::to_string(i),
                              "https://updates.example.org/orvane-1." + std::to_string(i) + ".tar.gz", 1000, signature);
        }
        const std::string feed = feedOf(items);
        std::vector<double> runs;
        for (int run = 0; run < 21; ++run) {
            const auto start = std::chrono::steady_clock::now();
            try {
                // Only the time matters, so the offer is dropped. A run that throws is printed and
                // still counted.
                AppcastFeedReader::newestOffer(feed, "1.0", [](const std::string&) { return true; });
            } catch (const std::exception& error) {
                std::fprintf(stderr, "feed: %s\n", error.what());
            }
            runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(runs.begin(), runs.end());
        // With 21 sorted runs, index 10 has ten on either side and is the exact median.
        std::printf("reading a %.2f MiB feed: median %.2f ms, slowest %.2f ms (goal < 20 ms)\n",
                    static_cast<double>(feed.size()) / (1024 * 1024), runs[runs.size() / 2], runs.back());
    }

    std::printf("peak memory before the download: %.0f MB\n", peakMegabytes());
    QtNetworkHTTPTransport transport;
    Driver driver;
    AppcastSoftwareUpdater updater(
        transport, UpdateConfiguration{"http://127.0.0.1:" + std::to_string(port) + "/feed.xml", publicKey}, "1.0",
        driver);
    updater.setDelegate(&driver);
    updater.start();
    updater.checkForUpdates();
    // Either outcome ends the wait, so a feed without an offer does not leave it turning.
    while (!driver.download && !driver.failed) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Stays 1 when no offer came, so the process then reports failure.
    int status = 1;
    if (driver.download) {
        const auto start = std::chrono::steady_clock::now();
        driver.download();
        while (!driver.verified && !driver.failed) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        // Measured from the same start as `seconds`, so the difference between them is the time
        // spent after the last byte.
        const double receiving = std::chrono::duration<double>(driver.receivedAt - start).count();
        std::printf("%zu MB downloaded and verified in %.3f s (goal < 1 s; received after %.3f s); peak memory %.0f MB "
                    "once received, %.0f MB after the check (goal < 150 MB)%s\n",
                    megabytes, seconds, receiving, driver.peakWhenReceived, peakMegabytes(),
                    driver.verified ? "" : " — FAILED");
        status = driver.verified ? 0 : 1;
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    // The child has been killed and reaped by now, so nothing is still serving from the folder.
    std::filesystem::remove_all(folder);
    return status;
}
