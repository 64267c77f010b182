/*
 * Exercises a channel through which one process hands file arguments to the instance already
 * running, over a local socket in a private folder. Sending blocks its thread until there is an
 * outcome, while the listening side works from the test thread's event loop, so each test sends
 * from a second thread and keeps processing events. A request goes to the installed handler, whose
 * answer becomes the sender's outcome: nullopt accepts, a text refuses with that text. Requests
 * that arrive before a handler is installed wait for it. The remaining tests cover which folders
 * are usable and what closing does.
 */
#include "linux/LocalServicesChannel.h"

#include "TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <thread>

namespace {

using Outcome = LocalServicesChannel::SendOutcome;

// Sends from another thread (sending blocks) while this thread's event loop serves the channel.
Outcome sendServed(const std::vector<std::string>& arguments, const QString& folder)
{
    // Calling send() directly would block this thread, and then nothing would run the event loop
    // that has to accept and answer the request.
    std::future<Outcome> outcome =
        std::async(std::launch::async, [=] { return LocalServicesChannel::send(arguments, folder); });
    // Alternates a short wait for the sender with a short turn of the event loop, until the
    // outcome is there.
    while (outcome.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return outcome.get();
}

QString folderIn(const TemporaryFolder& temporary)
{
    // Only names the folder; it is left to listen() to create it with the right mode.
    return QString::fromStdString((temporary / "org.orvane.Orvane").string());
}

TEST(LocalServicesChannel, OneInstanceListensInAPrivateFolderAndAnswersWhatItsHandlerSays)
{
    TemporaryFolder temporary;
    const QString folder = folderIn(temporary);
    std::unique_ptr<LocalServicesChannel> channel = LocalServicesChannel::listen(folder).channel;
    ASSERT_TRUE(channel);
    // A second listener gets its own kind of outcome, distinct from failed, so a caller can tell a
    // running instance from a folder it cannot use.
    const LocalServicesChannel::ListenOutcome second = LocalServicesChannel::listen(folder);
    EXPECT_EQ(second.kind, LocalServicesChannel::ListenOutcome::Kind::anotherInstanceListens);
    EXPECT_FALSE(second.channel) << "a second instance must not listen";
    struct stat status {};
    // encodeName() turns the QString into the bytes the file system uses, which stat() needs.
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700);

    std::vector<std::vector<std::string>> requests;
    // Records each request, then refuses the one without arguments, so one handler covers both
    // outcomes.
    channel->install([&](const std::vector<std::string>& arguments) -> std::optional<std::string> {
        requests.push_back(arguments);
        if (arguments.empty()) {
            return "No files to summarize.";
        }
        return std::nullopt;
    });
    // The lone byte E9 is not valid UTF-8. The path must arrive unchanged, so arguments have to
    // travel as raw bytes and not as decoded text.
    const std::vector<std::string> files{"/tmp/caf\xE9.txt", "/tmp/second file.txt"};
    EXPECT_EQ(sendServed(files, folder).kind, Outcome::Kind::accepted);
    const Outcome refused = sendServed({}, folder);
    EXPECT_EQ(refused.kind, Outcome::Kind::refused);
    EXPECT_EQ(refused.message, "No files to summarize.");
    // The refused request reached the handler too, as an empty list, and each request was
    // delivered once and in order.
    EXPECT_EQ(requests, (std::vector<std::vector<std::string>>{files, {}}));

    // From here nobody listens, and a sender must learn that instead of waiting for an answer.
    channel.reset();
    EXPECT_EQ(sendServed(files, folder).kind, Outcome::Kind::noInstance);
    EXPECT_TRUE(LocalServicesChannel::listen(folder).channel) << "the socket left behind is taken over";
}

TEST(LocalServicesChannel, RequestsWaitForTheHandlerAndOwnFilesComeFirstInOrder)
{
    TemporaryFolder temporary;
    const QString folder = folderIn(temporary);
    std::unique_ptr<LocalServicesChannel> channel = LocalServicesChannel::listen(folder).channel;
    ASSERT_TRUE(channel);
    // Submitted before any handler exists, so it has to be queued ahead of the request sent next.
    channel->submit({"/tmp/own.txt"});
    std::future<Outcome> outcome =
        std::async(std::launch::async, [=] { return LocalServicesChannel::send({"/tmp/sent.txt"}, folder); });
    // Gives the sent request time to arrive while there is still no handler. A slower sender does
    // not change the expected order, because its request then comes after the queued one anyway.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::vector<std::string> handled;
    channel->install([&](const std::vector<std::string>& arguments) -> std::optional<std::string> {
        handled.insert(handled.end(), arguments.begin(), arguments.end());
        return std::nullopt;
    });
    while (outcome.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(outcome.get().kind, Outcome::Kind::accepted);
    // Installing the handler delivers what was waiting, the instance's own files first, and the
    // blocked sender gets its answer from that late handler.
    EXPECT_EQ(handled, (std::vector<std::string>{"/tmp/own.txt", "/tmp/sent.txt"}));
}

TEST(LocalServicesChannel, DropsAnOversizedRequestWithoutCallingTheHandler)
{
    TemporaryFolder temporary;
    const QString folder = folderIn(temporary);
    std::unique_ptr<LocalServicesChannel> channel = LocalServicesChannel::listen(folder).channel;
    ASSERT_TRUE(channel);
    int calls = 0;
    channel->install([&](const std::vector<std::string>&) -> std::optional<std::string> {
        ++calls;
        return std::nullopt;
    });
    // One argument is already a byte over the limit, so the request is too large whatever its
    // encoding adds.
    const Outcome outcome = sendServed({std::string(LocalServicesChannel::maximumRequestBytes + 1, 'a')}, folder);
    EXPECT_EQ(outcome.kind, Outcome::Kind::refused);
    EXPECT_EQ(calls, 0);
}

TEST(LocalServicesChannel, AFolderItCannotUseOrASocketItCannotMakeIsAFailureNamingWhereNotAnotherInstance)
{
    TemporaryFolder temporary;
    const std::filesystem::path target = temporary / "target";
    std::filesystem::create_directory(target);
    // The link leads to a usable folder, so a refusal can only come from the link itself.
    std::filesystem::create_directory_symlink(target, temporary / "link");
    // Opening for writing creates the empty file, and the temporary QFile closes it again.
    QFile(QString::fromStdString((temporary / "file").string())).open(QIODevice::WriteOnly);
    // Longer than a socket's address can be.
    const std::filesystem::path deep = temporary / std::string(120, 'd');
    // This folder gets its mode explicitly, since the one from create_directory depends on the
    // umask.
    const std::filesystem::path open = temporary / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms(0755));
    const struct {
        std::filesystem::path folder;
        std::string message;
    } cases[] = {
        {temporary / "link", (temporary / "link").string() + " is a symbolic link."},
        {temporary / "file", (temporary / "file").string() + " is not a folder."},
        {open, open.string() + " is open to other users (its mode is not 0700)."},
        {deep, "its socket's path " + (deep / "services").string() + " is longer than 106 bytes."},
    };
    for (const auto& row : cases) {
        const LocalServicesChannel::ListenOutcome outcome =
            LocalServicesChannel::listen(QString::fromStdString(row.folder.string()));
        EXPECT_EQ(outcome.kind, LocalServicesChannel::ListenOutcome::Kind::failed) << row.folder;
        EXPECT_FALSE(outcome.channel);
        // Only the start is compared, which leaves room for further text after the reason.
        EXPECT_TRUE(outcome.message.starts_with("Orvane cannot open its request channel: " + row.message))
            << outcome.message;
    }
    EXPECT_TRUE(std::filesystem::is_empty(target)) << "nothing is made behind the link";
    EXPECT_TRUE(std::filesystem::is_empty(open)) << "nothing is made in a folder others can enter";
}

// Qt listens on a socket path of at most 106 bytes: one that long works, one byte more is refused
// with the channel's own message, not Qt's.
TEST(LocalServicesChannel, ASocketPathAtQtsLimitListensAndOneBytePastItIsRefusedByName)
{
    TemporaryFolder temporary;
    // The extra 1 is the separator the added folder brings. With a temporary path of 20 bytes,
    // "/services" makes 29 and fixed is 30, so 106 needs a name of 76 bytes: 20 + 1 + 76 + 1 + 8 =
    // 106.
    const std::size_t fixed = (temporary / "services").string().size() + 1;
    // Keeps length - fixed from wrapping around, as both are unsigned, and leaves at least seven
    // characters for the name.
    ASSERT_LT(fixed, 100u);
    for (const std::size_t length : {std::size_t{106}, std::size_t{107}}) {
        const std::filesystem::path folder = temporary / std::string(length - fixed, 'f');
        const std::string socket = (folder / "services").string();
        // Confirms the arithmetic, so the two cases really sit on both sides of the limit.
        ASSERT_EQ(socket.size(), length);
        const LocalServicesChannel::ListenOutcome outcome =
            LocalServicesChannel::listen(QString::fromStdString(folder.string()));
        if (length == 106) {
            EXPECT_EQ(outcome.kind, LocalServicesChannel::ListenOutcome::Kind::listening) << outcome.message;
            // unusableFolder() applies the same check without listening: nullopt for a folder that
            // works, otherwise the very message listen() reports.
            EXPECT_EQ(LocalServicesChannel::unusableFolder(QString::fromStdString(folder.string())), std::nullopt);
        } else {
            EXPECT_EQ(outcome.message, "Orvane cannot open its request channel: its socket's path " + socket
                                           + " is longer than 106 bytes.");
            EXPECT_EQ(LocalServicesChannel::unusableFolder(QString::fromStdString(folder.string())), outcome.message);
        }
    }
}

// Without the session's runtime folder the channel lives in the user's cache folder, made private
// from the start, never in a folder of the temporary one that another user can make first.
TEST(LocalServicesChannel, WithoutARuntimeFolderTheChannelLivesInTheUsersCacheFolder)
{
    TemporaryFolder temporary;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((temporary / "cache").string()));
    // The folder is worked out while the variables are changed; the steps below use only the
    // resulting string.
    const QString folder = LocalServicesChannel::defaultFolder();
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CACHE_HOME", cache);
    EXPECT_EQ(folder.toStdString(), (temporary / "cache" / "org.orvane.Orvane").string());

    // The test created neither the cache folder nor the one inside it, so listen() has to make
    // both. The channel itself ends with this statement, and the folder's mode is read afterwards.
    EXPECT_TRUE(LocalServicesChannel::listen(folder).channel);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700);
}

// At quit the channel stops: a request waiting for the handler is told the application is
// quitting, and nothing reaches a handler afterwards; later requests find no instance.
TEST(LocalServicesChannel, ClosingAnswersWaitingRequestsAndLetsTheHandlerGo)
{
    TemporaryFolder temporary;
    const QString folder = folderIn(temporary);
    std::unique_ptr<LocalServicesChannel> channel = LocalServicesChannel::listen(folder).channel;
    ASSERT_TRUE(channel);
    std::future<Outcome> waiting =
        std::async(std::launch::async, [=] { return LocalServicesChannel::send({"/tmp/sent.txt"}, folder); });
    // The sender has this long to connect and deliver its request. With no handler installed, the
    // request stays unanswered until close().
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    channel->close();
    // Events are still served after close(), so that the sender can receive its answer.
    while (waiting.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const Outcome answered = waiting.get();
    EXPECT_EQ(answered.kind, Outcome::Kind::refused);
    EXPECT_EQ(answered.message, "Orvane is quitting. Send the files again once it has started.");

    // The shared counter serves twice: its value shows whether the handler ran, and its use count
    // whether the channel still holds a copy of the handler.
    auto handled = std::make_shared<int>(0);
    channel->install([handled](const std::vector<std::string>&) -> std::optional<std::string> {
        ++*handled;
        return std::nullopt;
    });
    // After close() this must be dropped and not queued or handed to the handler just installed.
    channel->submit({"/tmp/own.txt"});
    EXPECT_EQ(sendServed({"/tmp/later.txt"}, folder).kind, Outcome::Kind::noInstance);
    EXPECT_EQ(*handled, 0);
    // The lambda held a second reference, so a count of 1 proves that every copy of it is gone.
    EXPECT_EQ(handled.use_count(), 1) << "a closed channel keeps no handler";
}

} // namespace
