/*
 * Runs the real updater and HTTP transport against a loopback server that serves signed feeds and
 * files, and checks what reaches the person, the Downloads folder and the file manager. A test
 * sets the server's answers, makes an updater and starts a check; the updater then reports to a
 * recording delegate and a recording user driver, whose lists the test compares. Downloading is a
 * separate step: the driver keeps the start function it is given until the test calls it.
 * Everything waits by running the Qt event loop, because the answers arrive through it.
 */
#include "LoopbackHttpServer.h"
#include "TemporaryFolder.h"
#include "Ports/AppUpdate.h"
#include "Ports/AppcastItem.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "Ports/SoftwareUpdateUserDriver.h"
#include "Ports/SoftwareUpdaterDelegate.h"
#include "Ports/UpdateConfiguration.h"
#include "linux/updates/AppcastSoftwareUpdater.h"
#include "linux/qt/QtNetworkHTTPTransport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The updater looks for the file manager under this well-known name, so the fake has to own it on
// the session bus.
constexpr auto fileManagerService = "org.freedesktop.FileManager1";
constexpr auto fileManagerPath = "/org/freedesktop/FileManager1";

// A file manager on the private session bus that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each call, holding the URIs of that call.
    std::vector<QStringList> shown;

public slots:
    // Reached over D-Bus through the exported slots, so its name and parameter types must match
    // the ShowItems method of the interface. The second argument, the startup id, is not recorded.
    void ShowItems(const QStringList& uris, const QString&) { shown.push_back(uris); }
};

// A new random Ed25519 pair for each test, since the fixture holds one. The updater gets the
// public half and the feeds are signed with the secret half.
struct SigningKey {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    SigningKey() { crypto_sign_keypair(publicKey, secretKey); }

    std::string publicKeyBase64() const
    {
        return QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64().toStdString();
    }
    // The signature is detached: it covers the bytes but travels apart from them, in the feed. Its
    // length is fixed at crypto_sign_BYTES, so the length output can be null.
    std::string signatureBase64(const std::string& bytes) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             secretKey);
        return QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64().toStdString();
    }
};

// What the feed claims about a file, which need not match what the server sends. Tests use that to
// declare a wrong length or leave the signature out.
struct FeedItem {
    std::string version;
    std::string url;
    std::size_t length;
    std::optional<std::string> signature;
};

// Values go into the XML as they are, so callers must pass text that needs no escaping. An empty
// list still gives a well-formed feed with no items, and an item without a signature has no
// signature attribute.
std::string feed(const std::vector<FeedItem>& items)
{
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:orvane="https://orvane.org/xml/appcast"><channel><title>Orvane</title>)";
    for (const auto& item : items) {
        text += "<item><title>Orvane " + item.version + "</title><description>Notes &amp; fixes.</description>"
                + "<orvane:version>" + item.version + "</orvane:version><enclosure url=\"" + item.url + "\" length=\""
                + std::to_string(item.length) + "\" type=\"application/gzip\""
                + (item.signature ? " orvane:signature=\"" + *item.signature + "\"" : std::string()) + "/></item>";
    }
    return text + "</channel></rss>";
}

class RecordingDelegate final : public SoftwareUpdaterDelegate {
public:
    std::vector<std::string> events;
    std::optional<AppcastItem> found;

    void didFindValidUpdate(const AppcastItem& item) override
    {
        found = item;
        events.push_back("found " + item.version);
    }
    void didNotFindUpdate() override { events.push_back("none"); }
    // Both texts begin with "finished", which is what checkAndDownload looks for to know that the
    // check is over.
    void didFinishUpdateCycle(const std::optional<std::string>& error) override
    {
        events.push_back(error ? "finished with error" : "finished");
    }
};

class RecordingUserDriver final : public SoftwareUpdateUserDriver {
public:
    std::vector<std::string> shown;
    // Kept, not run, so that the test decides when the download starts.
    std::function<void()> download;
    std::optional<std::filesystem::path> verifiedFile;

    void showUpdateFound(const AppUpdate& update, std::function<void()> start) override
    {
        shown.push_back("available " + update.version);
        download = std::move(start);
    }
    // Progress is left out of shown, so during a download that list grows only when there is a
    // result.
    void showDownloadProgress(std::int64_t, std::int64_t) override {}
    void showDownloadVerified(const std::filesystem::path& file) override
    {
        verifiedFile = file;
        shown.push_back("verified");
    }
    void showUpToDate() override { shown.push_back("latest"); }
    void showFailure(const std::string& message) override { shown.push_back("failed: " + message); }
};

// Runs the event loop on this thread between tries, because a plain sleep would hold up the Qt
// network and D-Bus work being waited for. Returns false once the timeout has passed with the
// condition still unmet.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A temporary home with XDG folders, a loopback update server and a fake file manager.
class AppcastSoftwareUpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // sodium_init returns 1 when the library is already set up, as it is from the second test
        // on, so only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        for (const auto& [name, folder] :
             {std::pair{"HOME", "home"}, {"XDG_CONFIG_HOME", "home/.config"}, {"XDG_DATA_HOME", "home/.local/share"}}) {
            std::filesystem::create_directories(home / folder);
            // The old value must be saved before the next line replaces it; TearDown puts it back.
            saved_.emplace_back(name, qgetenv(name));
            qputenv(name, QByteArray::fromStdString((home / folder).string()));
        }
        // The object is registered before the name, so whoever sees the name on the bus also finds
        // the object behind it.
        ASSERT_TRUE(fileManagerBus().registerObject(fileManagerPath, &fileManager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(fileManagerBus().registerService(fileManagerService));
    }

    void TearDown() override
    {
        fileManagerBus().unregisterObject(fileManagerPath);
        fileManagerBus().unregisterService(fileManagerService);
        for (const auto& [name, value] : saved_) {
            qputenv(name, value);
        }
    }

    // Qt keeps connections by name, so each call gives the same one and TearDown unregisters on
    // the connection that SetUp registered on.
    static QDBusConnection fileManagerBus()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "orvane-fake-file-manager");
    }

    // An empty feedURL means the loopback server's /feed.xml. The installed version is 1.4.0,
    // which the versions in the feeds are measured against. The delegate is set before start so
    // that no event is missed, and it belongs to the fixture, which outlives the updater a test
    // holds.
    std::unique_ptr<AppcastSoftwareUpdater> makeUpdater(std::string feedURL = {})
    {
        auto updater = std::make_unique<AppcastSoftwareUpdater>(
            transport,
            UpdateConfiguration{feedURL.empty() ? server.baseUrl() + "/feed.xml" : feedURL, key.publicKeyBase64()},
            "1.4.0", driver);
        updater->inactivityTimeout = std::chrono::seconds(5);
        updater->setDelegate(&delegate);
        updater->start();
        return updater;
    }

    std::filesystem::path downloads() const { return home / "home" / "Downloads"; }

    // The folder may not exist before the first download, which counts as empty. Names are sorted
    // because a directory is listed in no fixed order.
    std::vector<std::string> downloadedNames() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(downloads())) {
            for (const auto& entry : std::filesystem::directory_iterator(downloads())) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Checks interactively and downloads what is offered; true when the check offered one.
    bool checkAndDownload(AppcastSoftwareUpdater& updater)
    {
        // Events left from an earlier check would end the wait below at once.
        delegate.events.clear();
        driver.shown.clear();
        updater.checkForUpdates();
        if (!waitFor([&] { return !delegate.events.empty() && delegate.events.back().starts_with("finished"); })) {
            return false;
        }
        // The check ended without an offer, so there is nothing to start.
        if (!driver.download) {
            return false;
        }
        const auto shownBefore = driver.shown.size();
        // Empties the stored function before running it, so a later check that offers nothing
        // cannot start this download again.
        std::exchange(driver.download, {})();
        // Either "verified" or a failure message ends the wait, so true does not mean that the
        // download succeeded. Callers look at driver.shown for that.
        return waitFor([&] { return driver.shown.size() > shownBefore; });
    }

    TemporaryFolder home;
    SigningKey key;
    LoopbackHttpServer server;
    QtNetworkHTTPTransport transport;
    RecordingDelegate delegate;
    RecordingUserDriver driver;
    FakeFileManager fileManager;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// 200,007 bytes. The ending differs from the rest, so a cut or wrongly joined copy does not
// compare equal.
const std::string payload = std::string(200'000, 'x') + "the end";

} // namespace

TEST_F(AppcastSoftwareUpdaterTest, OffersTheNewestSignedReleaseAndRevealsItsVerifiedFile)
{
    const auto fileURL = server.baseUrl() + "/files/Orvane%20Setup%202.0.tar.gz";
    // Only 2.0 qualifies: 1.2.0 is older than the installed 1.4.0, and 9.0 is the highest but has
    // no signature.
    server.setHandler([&](const LoopbackRecordedRequest& request) {
        if (request.target == "/feed.xml") {
            return LoopbackResponse{.headers = {{"Content-Type", "application/rss+xml"}}}.send(feed({
                {"1.2.0", server.baseUrl() + "/files/old.tar.gz", payload.size(), key.signatureBase64(payload)},
                {"9.0", server.baseUrl() + "/files/unsigned.tar.gz", payload.size(), std::nullopt},
                {"2.0", fileURL, payload.size(), key.signatureBase64(payload)},
            }));
        }
        // Sent in two parts, of 100,000 and 100,007 bytes, which the updater has to join in order.
        return LoopbackResponse{}.send(payload.substr(0, 100'000)).send(payload.substr(100'000));
    });
    auto updater = makeUpdater();

    ASSERT_TRUE(checkAndDownload(*updater));
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"found 2.0", "finished"}));
    EXPECT_EQ(delegate.found->displayVersion, "2.0");
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"available 2.0", "verified"}));
    // The %20 in the URL is decoded to a space, and the space becomes an underscore.
    EXPECT_EQ(downloadedNames(), std::vector<std::string>{"Orvane_Setup_2.0.tar.gz"});
    std::ifstream file(downloads() / "Orvane_Setup_2.0.tar.gz", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), payload);
    ASSERT_TRUE(waitFor([&] { return fileManager.shown.size() == 1; }));
    EXPECT_EQ(fileManager.shown[0],
              QStringList{QString::fromStdString("file://" + (downloads() / "Orvane_Setup_2.0.tar.gz").string())});

    // A second download takes a numbered name beside the first.
    ASSERT_TRUE(checkAndDownload(*updater));
    // The numbered name comes first because "-" sorts before ".".
    EXPECT_EQ(downloadedNames(), (std::vector<std::string>{"Orvane_Setup_2.0-2.tar.gz", "Orvane_Setup_2.0.tar.gz"}));
}

TEST_F(AppcastSoftwareUpdaterTest, NamesTheFileOnlyFromTheSafePartOfItsURL)
{
    // The name is taken after percent-decoding. The first path decodes to ../../.bashrc, of which
    // the last part remains, without its leading dot. The second decodes to "..", which leaves
    // nothing, so the fallback name is used. In the third, each é, the space, "$" and both
    // brackets become one underscore apiece.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/files/..%2F..%2F.bashrc", "bashrc"},
        {"/files/%2E%2E", "Orvane-update"},
        {"/files/r%C3%A9sum%C3%A9%20$(id).deb", "r_sum____id_.deb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string fileURL = server.baseUrl() + c.path;
        server.setHandler([&](const LoopbackRecordedRequest& request) {
            if (request.target == "/feed.xml") {
                return LoopbackResponse{}.send(feed({{"2.0", fileURL, payload.size(), key.signatureBase64(payload)}}));
            }
            return LoopbackResponse{}.send(payload);
        });
        auto updater = makeUpdater();
        ASSERT_TRUE(checkAndDownload(*updater));
        EXPECT_EQ(driver.shown.back(), "verified");
        // The decoded "../" parts must not move the file out of Downloads.
        EXPECT_EQ(driver.verifiedFile->parent_path(), downloads());
        EXPECT_EQ(driver.verifiedFile->filename(), c.name);
        std::filesystem::remove(*driver.verifiedFile);
    }
}

TEST_F(AppcastSoftwareUpdaterTest, ADownloadThatDoesNotMatchLeavesNothingInDownloads)
{
    std::string flipped = payload;
    // Turns one "x" into "y" and keeps the length, so only the signature check can notice it.
    flipped[1234] ^= 0x01;
    // The feed declares 200,007 bytes and signs the real payload in every case; only the served
    // body changes. The longer body has 200,011 bytes and the shorter one 200,006.
    const struct {
        const char* name;
        std::string served;
        std::size_t declaredLength;
    } cases[] = {
        {"a flipped byte", flipped, payload.size()},
        {"longer than declared", payload + "more", payload.size()},
        {"shorter than declared", payload.substr(0, payload.size() - 1), payload.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        driver.shown.clear();
        server.setHandler([&](const LoopbackRecordedRequest& request) {
            if (request.target == "/feed.xml") {
                return LoopbackResponse{}.send(feed({{"2.0", server.baseUrl() + "/files/orvane-2.0.tar.gz",
                                                      c.declaredLength, key.signatureBase64(payload)}}));
            }
            return LoopbackResponse{}.send(c.served);
        });
        auto updater = makeUpdater();
        ASSERT_TRUE(checkAndDownload(*updater));
        EXPECT_EQ(driver.shown.back(), "failed: Couldn’t download the update. Try again later.");
        // No partial file may stay behind either.
        EXPECT_EQ(downloadedNames(), std::vector<std::string>{});
    }
    EXPECT_TRUE(fileManager.shown.empty());
}

TEST_F(AppcastSoftwareUpdaterTest, AFileLargerThanTheCapOrTheFreeSpaceIsNeverFetched)
{
    // The first length is 2,147,483,649 bytes, one over the cap, with no figure given for the free
    // space. The second case has 200,006 bytes free for a file of 200,007. Both are one byte past
    // the limit, to pin the boundary.
    const struct {
        const char* name;
        std::size_t declaredLength;
        std::optional<std::uintmax_t> freeBytes;
        const char* shown;
    } cases[] = {
        {"over 2 GiB", std::size_t{2} * 1024 * 1024 * 1024 + 1, std::nullopt, AppcastSoftwareUpdater::tooLargeMessage},
        {"more than the free space", payload.size(), payload.size() - 1,
         AppcastSoftwareUpdater::insufficientSpaceMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const LoopbackRecordedRequest& request) {
            if (request.target == "/feed.xml") {
                return LoopbackResponse{}.send(feed({{"2.0", server.baseUrl() + "/files/orvane-2.0.tar.gz",
                                                      c.declaredLength, key.signatureBase64(payload)}}));
            }
            return LoopbackResponse{}.send(payload);
        });
        auto updater = makeUpdater();
        // Replaces the disk query, so the test does not depend on the real disk. It refers to the
        // current case, and each pass makes a new updater.
        updater->availableSpace = [&](const std::filesystem::path&) { return c.freeBytes; };
        ASSERT_TRUE(checkAndDownload(*updater));
        EXPECT_EQ(driver.shown.back(), std::string("failed: ") + c.shown);
        EXPECT_EQ(downloadedNames(), std::vector<std::string>{});
        // The server would answer a request for the file, so seeing only feed requests shows that
        // the declared length alone was enough to refuse it.
        for (const auto& request : server.requests()) {
            EXPECT_EQ(request.target, "/feed.xml");
        }
    }
}

TEST_F(AppcastSoftwareUpdaterTest, FeedsThatCannotBeTrustedFailTheCheck)
{
    // The first body is 1,048,577 bytes, one over the limit. The redirects leave the loopback
    // server, and one over HTTPS is refused as well.
    const struct {
        const char* name;
        LoopbackResponse answer;
    } cases[] = {
        {"larger than 1 MiB", LoopbackResponse{}.send(std::string(1024 * 1024 + 1, ' '))},
        {"redirected off loopback",
         LoopbackResponse{.status = 302, .headers = {{"Location", "https://updates.example.org/feed.xml"}}}},
        {"redirected to plain HTTP elsewhere",
         LoopbackResponse{.status = 302, .headers = {{"Location", "http://updates.example.org/feed.xml"}}}},
        {"not XML", LoopbackResponse{}.send("<rss><channel><item></rss>")},
        {"a server error", LoopbackResponse{.status = 500}},
    };
    // One updater serves all the cases, so a failed check must also leave it ready for the next.
    auto updater = makeUpdater();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        driver.shown.clear();
        server.enqueue(c.answer);
        updater->checkForUpdates();
        ASSERT_TRUE(waitFor([&] { return !delegate.events.empty(); }));
        EXPECT_EQ(delegate.events, std::vector<std::string>{"finished with error"});
        EXPECT_EQ(driver.shown, std::vector<std::string>{"failed: Couldn’t check for updates. Try again later."});
    }
    EXPECT_EQ(downloadedNames(), std::vector<std::string>{});
}

TEST_F(AppcastSoftwareUpdaterTest, FollowsARedirectWithinLoopbackAndReportsNoUpdateWithoutError)
{
    // Queued answers are used in order: the redirect for the feed's own address, then the feed for
    // the address it points to.
    server.enqueue(LoopbackResponse{.status = 301, .headers = {{"Location", server.baseUrl() + "/moved.xml"}}});
    // Version 1.4 counts as equal to the installed 1.4.0, so it is no update even though it is
    // signed.
    server.enqueue(LoopbackResponse{}.send(
        feed({{"1.4", server.baseUrl() + "/files/same.tar.gz", payload.size(), key.signatureBase64(payload)}})));
    auto updater = makeUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return delegate.events.size() == 2; }));
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"none", "finished"}));
    EXPECT_EQ(driver.shown, std::vector<std::string>{"latest"});
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(AppcastSoftwareUpdaterTest, ACheckThePersonAsksForEndsARunningProbeSilently)
{
    // A chunked body that never ends: with a length of 0 the probe would already have its answer.
    LoopbackResponse stalled;
    stalled.framing = LoopbackResponse::Framing::chunked;
    // The first answer keeps the probe waiting; the second, an empty feed, is for the interactive
    // check.
    server.enqueue(std::move(stalled.stall()));
    server.enqueue(LoopbackResponse{}.send(feed({})));
    auto updater = makeUpdater();
    updater->checkForUpdateInformation();
    // The probe must have reached the server before the next check starts, or there would be no
    // running request to end and the answers could go to the wrong check.
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    updater->checkForUpdates();
    // Both events come from the interactive check. The probe that was ended must add none of its
    // own.
    ASSERT_TRUE(waitFor([&] { return delegate.events.size() == 2; }))
        << server.requests().size() << " requests, " << server.clientClosedConnectionCount()
        << " closed by the client, " << delegate.events.size()
        << " events: " << testing::PrintToString(delegate.events);
    // Connection 0 carried the probe; the updater has to close it, not just ignore it.
    ASSERT_TRUE(waitFor([&] { return server.clientClosedConnection(0); }))
        << server.clientClosedConnectionCount() << " closed by the client, " << server.openConnectionCount()
        << " open, " << server.requests().size() << " requests";
    // Gives a late callback from the ended probe a chance to run before the lists are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.clientClosedConnectionCount(), 1U);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"none", "finished"}));
    EXPECT_EQ(driver.shown, std::vector<std::string>{"latest"});
}

TEST_F(AppcastSoftwareUpdaterTest, ABuildWithoutAFeedReportsNothingAndAnInvalidOneFailsTheCheckWithoutARequest)
{
    // Without a configuration the service stays quiet. A plain HTTP feed away from loopback is
    // invalid and gives an error as soon as the check is made.
    const struct {
        UpdateConfiguration configuration;
        std::optional<std::string> error;
    } builds[] = {
        {UpdateConfiguration{}, std::nullopt},
        {UpdateConfiguration{"http://updates.example.org/feed.xml", ""},
         "Couldn’t check for updates. Try again later."},
    };
    for (const auto& build : builds) {
        SCOPED_TRACE(build.configuration.feedURL);
        // The service takes ownership of the updater, while the transport and driver stay with the
        // fixture and must outlive it.
        auto service = std::make_unique<SoftwareUpdateService>(
            build.configuration,
            std::make_unique<AppcastSoftwareUpdater>(transport, build.configuration, "1.4.0", driver));
        service->probeIfStale(Date::now(), true);
        service->checkInteractively();
        // One pass over pending events is enough, because neither build sends a request that would
        // have to be waited for.
        QCoreApplication::processEvents();
        EXPECT_EQ(service->lastError(), build.error);
        EXPECT_FALSE(service->isChecking());
    }
    EXPECT_TRUE(server.requests().empty());
}

#include "AppcastSoftwareUpdaterTests.moc"
