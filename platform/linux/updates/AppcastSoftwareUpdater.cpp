/*
 * Checks the feed for a newer version and, once the person accepts it, downloads the file,
 * verifies its signature and shows it in the Downloads folder; nothing is installed. A check runs
 * from beginCycle() through runCycle() to fetchNewestOffer(), a download from beginDownload()
 * through runDownload() to downloadVerified(). Each of the two has its own cancellation token, and
 * a new run cancels the one before it. The runs are detached coroutines that may outlast the
 * updater, so they carry a watcher of `guard_` to ask whether it is still alive. File work goes to
 * `worker_`.
 */
#include "linux/updates/AppcastSoftwareUpdater.h"

#include "Ports/AppUpdate.h"
#include "Ports/SoftwareUpdateUserDriver.h"
#include "Ports/SoftwareUpdaterDelegate.h"
#include "Ports/UpdateConfigurationValidator.h"
#include "Support/CancellationError.h"
#include "Support/DescribedError.h"
#include "Support/DetachedTask.h"
#include "Support/FileOperations.h"
#include "Support/HTTPBodyReading.h"
#include "Support/HTTPTransport.h"
#include "linux/updates/AppcastFeedReader.h"
#include "linux/updates/UpdateSignatureVerifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A refusal the person reads as it stands, in place of the general download failure.
class DownloadRefused final : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// Compares the whole host, so "localhost.example.org" does not count. QUrl gives an IPv6 host
// without its brackets.
bool isLoopbackURL(const std::string& url)
{
    const QString host = QUrl(QString::fromStdString(url)).host().toLower();
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

// The file's name from the last segment of its URL: letters, digits and ".-_+" kept,
// anything else "_", no leading dot (a hidden file) or dash, at most 200 bytes.
std::string sanitizedFileName(const std::string& url)
{
    // The path leaves out the query, and it is decoded before it is split: an encoded slash in the
    // last segment separates too, so "a%2Fb.deb" gives "b.deb".
    const QString path = QUrl(QString::fromStdString(url)).path(QUrl::FullyDecoded);
    const QString segment = path.section('/', -1);
    std::string name;
    for (const QChar character : segment) {
        const char16_t unit = character.unicode();
        const bool kept = (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9')
                          || unit == '.' || unit == '-' || unit == '_' || unit == '+';
        // Works on UTF-16 units, so a character outside ASCII becomes one or two underscores. The
        // name is then pure ASCII, and the cut at 200 below cannot split a character.
        name.push_back(kept ? static_cast<char>(unit) : '_');
    }
    // "..-a.deb" becomes "a.deb". For a name of nothing but dots and dashes the search returns
    // npos, which erases it all and leads to the fallback name.
    name.erase(0, name.find_first_not_of(".-"));
    if (name.size() > 200) {
        name.erase(200);
    }
    return name.empty() ? "Orvane-update" : name;
}

// "name.tar.gz" → "name-2.tar.gz", "name.deb" → "name-2.deb", "name" → "name-2".
std::string numberedFileName(const std::string& name, int number)
{
    if (number == 1) {
        return name;
    }
    // ".tar." is looked for first because the last dot alone would turn "name.tar.gz" into
    // "name.tar-2.gz".
    auto extension = name.find(".tar.");
    if (extension == std::string::npos) {
        extension = name.rfind('.');
    }
    if (extension == std::string::npos || extension == 0) {
        extension = name.size();
    }
    return name.substr(0, extension) + "-" + std::to_string(number) + name.substr(extension);
}

// Loops because write() may take only part of the bytes or be interrupted by a signal. A full disk
// or quota is thrown as DownloadRefused, so the person reads that reason; other errors end in the
// general message.
void writeAll(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0 && (errno == ENOSPC || errno == EDQUOT)) {
            throw DownloadRefused(AppcastSoftwareUpdater::insufficientSpaceMessage);
        }
        if (result < 0) {
            throw DescribedError(std::string("Couldn’t write the update: ") + std::strerror(errno));
        }
        written += static_cast<std::size_t>(result);
    }
}

// Has no destructor: whoever receives it must close the descriptor and remove or rename the file,
// as downloadVerified() does.
struct TemporaryDownload {
    std::filesystem::path path;
    int descriptor = -1;
};

// A hidden file (0600) to download `length` bytes into, created in `folder`, which is made
// when missing; refused when the folder has less room than that.
TemporaryDownload createTemporaryDownload(
    const std::filesystem::path& folder, std::int64_t length,
    const std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)>& availableSpace)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // When the free space is unknown the download goes ahead, and writeAll() gives the same
    // message if the disk fills up. An error from creating the folder is not looked at here, since
    // mkostemp() below then fails and reports it.
    if (const auto available = availableSpace(folder); available && *available < static_cast<std::uintmax_t>(length)) {
        throw DownloadRefused(AppcastSoftwareUpdater::insufficientSpaceMessage);
    }
    // The file lies in the destination folder itself, so the later rename stays on one file
    // system. mkostemp() writes the chosen name over the X's, which makes `pattern` the real path
    // afterwards.
    std::string pattern = (folder / ".orvane-update-XXXXXX").string();
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        throw DescribedError(std::string("Couldn’t create the download: ") + std::strerror(errno));
    }
    return TemporaryDownload{pattern, descriptor};
}

// Moves the verified download to its name, numbering it when the name is taken.
std::filesystem::path moveIntoPlace(const std::filesystem::path& temporary, const std::string& name)
{
    for (int number = 1; number < 1000; ++number) {
        const auto destination = temporary.parent_path() / numberedFileName(name, number);
        struct stat status {};
        // lstat() does not follow links, so even a symbolic link that leads nowhere counts as a
        // taken name.
        if (::lstat(destination.c_str(), &status) == 0) {
            continue;
        }
        // The rename itself must refuse an existing file, because another program can take the
        // name after the check above. If the name exists now, that happened and the next number is
        // tried; if not, the rename failed for another reason and trying on is pointless.
        if (renameWithoutReplacing(temporary, destination)) {
            return destination;
        }
        if (::lstat(destination.c_str(), &status) != 0) {
            throw DescribedError(std::string("Couldn’t name the update: ") + std::strerror(errno));
        }
    }
    throw DescribedError("Couldn’t name the update: every name is taken.");
}

// Shows the file in the file manager; without one on the session bus, opens its folder.
void reveal(const std::filesystem::path& file)
{
    const QUrl fileURL = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    const QUrl folderURL = QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string()));
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folderURL);
        return;
    }
    auto message = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                  "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of URIs, hence the encoded form, and a startup id, left empty here.
    message << QStringList{fileURL.toString(QUrl::FullyEncoded)} << QString();
    // The call is asynchronous and gives up after 5000 ms, so a file manager that hangs does not
    // block the caller. The watcher has no parent and deletes itself once the answer or the error
    // is in.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folderURL](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            QDesktopServices::openUrl(folderURL);
        }
        finished->deleteLater();
    });
}

} // namespace

// `transport` and `userDriver` are kept as pointers and must outlive the updater. The key is
// decoded from `configuration_`, not from the parameter that was just moved from, so
// `configuration_` has to be declared before `publicKey_`.
AppcastSoftwareUpdater::AppcastSoftwareUpdater(HTTPTransport& transport, UpdateConfiguration configuration,
                                               std::string currentVersion, SoftwareUpdateUserDriver& userDriver)
    : transport_(&transport), configuration_(std::move(configuration)),
      publicKey_(UpdateConfigurationValidator::decodedPublicKey(configuration_.publicKey).value_or("")),
      currentVersion_(std::move(currentVersion)), userDriver_(&userDriver)
{
}

// nullopt means unknown, not full: std::filesystem::space() reports a value it cannot determine as
// -1.
std::optional<std::uintmax_t> AppcastSoftwareUpdater::freeSpace(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    if (error || space.available == static_cast<std::uintmax_t>(-1)) {
        return std::nullopt;
    }
    return space.available;
}

// Cancels both runs without waiting for them. They end later on their own and find through their
// watchers that the updater is gone.
AppcastSoftwareUpdater::~AppcastSoftwareUpdater()
{
    if (cycleToken_) {
        cycleToken_->cancel();
    }
    if (downloadToken_) {
        downloadToken_->cancel();
    }
}

void AppcastSoftwareUpdater::checkForUpdateInformation()
{
    beginCycle(false);
}

void AppcastSoftwareUpdater::checkForUpdates()
{
    beginCycle(true);
}

// Does nothing before the updater is started. `interactive` decides whether the person hears the
// outcome; the delegate hears it either way.
void AppcastSoftwareUpdater::beginCycle(bool interactive)
{
    if (!started_) {
        return;
    }
    // A check still running ends without a word: only the newest one reports.
    if (cycleToken_) {
        cycleToken_->cancel();
    }
    cycleToken_ = CancellationToken();
    // The coroutine gets its own copy of the token, because `cycleToken_` will hold another one as
    // soon as the next check begins.
    startDetached([this, watcher = guard_.watcher(), token = *cycleToken_, interactive] {
        return runCycle(watcher, token, interactive);
    });
}

// Both conditions must hold. It is the feed's host that is tested for loopback, not the file's: a
// feed on localhost may offer a file over http, any other feed only over https.
bool AppcastSoftwareUpdater::isAllowedFileURL(const std::string& url) const
{
    if (!UpdateConfigurationValidator::isAllowedURL(url)) {
        return false;
    }
    // Plain HTTP only from a feed that is itself on loopback.
    return QUrl(QString::fromStdString(url)).scheme().toLower() == "https" || isLoopbackURL(configuration_.feedURL);
}

QCoro::Task<std::optional<AppcastItem>> AppcastSoftwareUpdater::fetchNewestOffer(CancellationToken token)
{
    HTTPRequest request{.url = configuration_.feedURL,
                        .headers = {{"Accept", "application/rss+xml, application/xml;q=0.9, */*;q=0.1"}},
                        .inactivityTimeout = inactivityTimeout,
                        .redirectPolicy = HTTPRedirectPolicy::followSecure()};
    auto response = co_await transport_->send(std::move(request), token);
    if (response.statusCode != 200) {
        // Cancelled before the throw, as nobody will read the rest of this body.
        response.body.cancel();
        throw DescribedError("The update feed answered with HTTP status " + std::to_string(response.statusCode) + ".");
    }
    // Asks for one byte more than allowed: that tells a feed of exactly the maximum size from a
    // larger one without reading the larger one to its end.
    const auto feed = co_await readBodyPrefix(response.body, maximumFeedBytes + 1);
    if (feed.size() > maximumFeedBytes) {
        throw DescribedError("The update feed is larger than 1 MiB.");
    }
    co_return AppcastFeedReader::newestOffer(feed, currentVersion_,
                                             [this](const std::string& url) { return isAllowedFileURL(url); });
}

// Runs one check and reports it. A cancelled check reports nothing at all, not even
// didFinishUpdateCycle().
QCoro::Task<> AppcastSoftwareUpdater::runCycle(LifetimeGuard::Watcher watcher, CancellationToken token,
                                               bool interactive)
{
    std::optional<AppcastItem> offer;
    std::optional<std::string> error;
    try {
        if (token.isCancelled()) {
            co_return;
        }
        offer = co_await fetchNewestOffer(token);
    } catch (const CancellationError&) {
        co_return;
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // Asked again after the await, since a check can be replaced while its result or its error is
    // on the way. The members are used only past this point.
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    // A failed check is neither "found" nor "not found"; the delegate learns of it from the error
    // in didFinishUpdateCycle().
    if (!error && delegate_) {
        if (offer) {
            delegate_->didFindValidUpdate(*offer);
        } else {
            delegate_->didNotFindUpdate();
        }
    }
    if (interactive) {
        // The person gets the general message, while the detailed one goes to the delegate below.
        if (error) {
            userDriver_->showFailure(SoftwareUpdater::failureMessage);
        } else if (offer) {
            // The person may answer much later, when this coroutine has ended and perhaps the
            // updater too. The callback therefore holds its own watcher and its own copy of the
            // item.
            userDriver_->showUpdateFound(AppUpdate::fromAppcastItem(*offer),
                                         [watcher = guard_.watcher(), this, item = *offer] {
                                             if (watcher.isAlive()) {
                                                 beginDownload(item);
                                             }
                                         });
        } else {
            userDriver_->showUpToDate();
        }
    }
    // Comes last, after the outcome has been reported, with an empty error when the check
    // succeeded.
    if (delegate_) {
        delegate_->didFinishUpdateCycle(error);
    }
}

// Only one download counts at a time: accepting an offer again cancels the earlier download and
// starts from the beginning.
void AppcastSoftwareUpdater::beginDownload(AppcastItem item)
{
    if (downloadToken_) {
        downloadToken_->cancel();
    }
    downloadToken_ = CancellationToken();
    startDetached([this, watcher = guard_.watcher(), token = *downloadToken_, item = std::move(item)] {
        return runDownload(watcher, token, item);
    });
}

// Turns the outcome of downloadVerified() into what the person sees: the file, a refusal's own
// words, or the general failure message. A cancelled download shows nothing.
QCoro::Task<> AppcastSoftwareUpdater::runDownload(LifetimeGuard::Watcher watcher, CancellationToken token,
                                                  AppcastItem item)
{
    std::optional<std::filesystem::path> file;
    std::string failureMessage = downloadFailureMessage;
    try {
        file = co_await downloadVerified(watcher, token, std::move(item));
    } catch (const CancellationError&) {
        co_return;
    } catch (const DownloadRefused& refusal) {
        // Kept ahead of the general handler, which only logs the details and leaves the general
        // message in place.
        failureMessage = refusal.description();
    } catch (const std::exception& failure) {
        qWarning("Update download failed: %s", failure.what());
    }
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    if (file) {
        reveal(*file);
        userDriver_->showDownloadVerified(*file);
    } else {
        userDriver_->showFailure(failureMessage);
    }
}

// Checks the size, creates a hidden temporary file, fills it, verifies it and only then gives it
// its final name. Whatever fails once the temporary file exists, the file is closed and removed
// before the exception goes on to runDownload(). The parameters are taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<std::filesystem::path> AppcastSoftwareUpdater::downloadVerified(LifetimeGuard::Watcher watcher,
                                                                            CancellationToken token, AppcastItem item)
{
    const std::filesystem::path folder =
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
    if (folder.empty()) {
        throw DescribedError("There is no Downloads folder.");
    }
    // Judged by the length in the feed, before a file is created or a request is sent. The loop
    // below holds the server to that same length.
    if (item.enclosureLength > maximumDownloadBytes) {
        throw DownloadRefused(tooLargeMessage);
    }
    // Every job is a named task before it is awaited: GCC 12 destroys a lambda's captures
    // twice when the lambda is a temporary inside a co_await expression.
    auto creating = worker_.run([folder, length = item.enclosureLength, space = availableSpace] {
        return createTemporaryDownload(folder, length, space);
    });
    const TemporaryDownload download = co_await std::move(creating);
    const std::filesystem::path temporary = download.path;
    const int descriptor = download.descriptor;
    std::exception_ptr failure;
    std::filesystem::path placed;
    // Chunks are written on the worker, one write in flight while the next chunk arrives.
    std::optional<QCoro::Task<>> writing;
    try {
        HTTPRequest request{.url = item.enclosureURL,
                            .inactivityTimeout = inactivityTimeout,
                            .redirectPolicy = HTTPRedirectPolicy::followSecure()};
        auto response = co_await transport_->send(std::move(request), token);
        if (response.statusCode != 200) {
            response.body.cancel();
            throw DescribedError("The update answered with HTTP status " + std::to_string(response.statusCode) + ".");
        }
        std::int64_t received = 0;
        int shownPercent = -1;
        while (auto chunk = co_await response.body.next()) {
            // The updater may have been destroyed during the await, and `worker_` and
            // `userDriver_` are its members. CancellationError takes the usual way out, through
            // the cleanup and then silently out of runDownload().
            if (!watcher.isAlive()) {
                throw CancellationError();
            }
            received += static_cast<std::int64_t>(chunk->size());
            // Checked before the chunk is written: with a length of 1000, chunks of 600 and 500
            // stop at 1100 and the second never reaches the disk.
            if (received > item.enclosureLength) {
                response.body.cancel();
                throw DescribedError("The update is longer than the feed says.");
            }
            // Waiting for the previous write keeps the chunks in order, limits how many are held
            // in memory and brings a write error to light here. The task is moved out and
            // `writing` reset first, so that if it throws, the cleanup at the end does not await
            // the same task again.
            if (writing) {
                auto previous = std::move(*writing);
                writing.reset();
                co_await std::move(previous);
                if (!watcher.isAlive()) {
                    throw CancellationError();
                }
            }
            writing = worker_.run([descriptor, bytes = std::move(*chunk)] { writeAll(descriptor, bytes); });
            // Whole percent, rounded down: 999 of 2000 bytes is 49. Progress is reported only when
            // that number changes, and the start value of -1 lets 0 percent be shown too.
            const int percent = static_cast<int>(received * 100 / item.enclosureLength);
            if (percent != shownPercent) {
                shownPercent = percent;
                userDriver_->showDownloadProgress(received, item.enclosureLength);
            }
        }
        // The last write has no next chunk to wait for it, so it is awaited here. Verifying
        // earlier could read an incomplete file.
        if (writing) {
            auto last = std::move(*writing);
            writing.reset();
            co_await std::move(last);
        }
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        // Catches a body that ended early. Too many bytes were already refused in the loop.
        if (received != item.enclosureLength) {
            throw DescribedError("The update is shorter than the feed says.");
        }
        // The signature is checked on the file as it lies on disk, after fsync(), rather than on
        // the chunks in memory. If fsync() fails the file counts as not verified and never gets
        // its final name.
        auto verifying = worker_.run([descriptor, temporary, signature = item.signature, key = publicKey_] {
            if (::fsync(descriptor) != 0) {
                return false;
            }
            return UpdateSignatureVerifier::verify(temporary, signature, key);
        });
        const bool verified = co_await std::move(verifying);
        if (!watcher.isAlive()) {
            throw CancellationError();
        }
        if (!verified) {
            throw DescribedError("The update’s signature is not valid.");
        }
        // Reached only with a valid signature: until here the file has its hidden temporary name.
        const auto name = sanitizedFileName(item.enclosureURL);
        auto moving = worker_.run([temporary, name] { return moveIntoPlace(temporary, name); });
        placed = co_await std::move(moving);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the exception is kept and the cleanup
        // that has to wait happens after it.
        failure = std::current_exception();
    }
    // After a failure, a write still in flight ends before the file is closed and removed.
    if (writing) {
        auto last = std::move(*writing);
        writing.reset();
        try {
            co_await std::move(last);
        } catch (...) {
        }
    }
    ::close(descriptor);
    // After a success the temporary name no longer exists, because the file was renamed. An error
    // while removing is ignored so that it does not hide the original failure.
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        std::rethrow_exception(failure);
    }
    co_return placed;
}
