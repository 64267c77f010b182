#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "linux/BootTimeClock.h"
#include "linux/wayland/WaylandConnection.h"
#include "linux/wayland/WaylandDataControlClipboard.h"

#include "RunTask.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// `spans` times the span within which a clipboard manager sets a copy again more than once (the
// double-copy threshold), in milliseconds of the event loop.
int reofferSpans(int spans)
{
    return int(spans * DoubleCopyConfiguration::standard().doubleCopyThreshold() * 1000);
}

// Lets the reads a test leaves behind end on the event loop after the fixture's members are gone.
struct EndsLeftoverReadsAtEnd {
    ~EndsLeftoverReadsAtEnd()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
        }
    }
};

class WaylandDataControlClipboardTests : private EndsLeftoverReadsAtEnd, public testing::Test {
protected:
    static constexpr ClipboardReadLimits limits{.reply = 300ms, .read = 1s, .bytes = 100'000};
    // For owners a busy machine may run late: wl-copy answers each type of a copy it read from its
    // input with a program of its own, started after the one before has ended.
    static constexpr ClipboardReadLimits patientLimits{.reply = 10s, .read = 20s, .bytes = limits.bytes};

    std::unique_ptr<WaylandDataControlClipboard> watch(ClipboardReadLimits readLimits = limits)
    {
        auto clipboard = WaylandDataControlClipboard::create(*connection_, clock_, readLimits);
        if (clipboard) {
            clipboard->setTypesReadOnAnnouncement(&PasteboardDoubleCopyMonitor::typesReadOnAnnouncement);
        }
        return clipboard;
    }

    // Runs a program in the session, with `input`, and leaves it running.
    QProcess& start(const QString& program, const QStringList& arguments, const std::string& input = {})
    {
        auto& process = *programs_.emplace_back(std::make_unique<QProcess>());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
        if (!input.empty()) {
            process.write(input.data(), static_cast<qint64>(input.size()));
        }
        process.closeWriteChannel();
        return process;
    }
    // Copies with wl-copy, which serves the copy until another replaces it.
    void wlCopy(const QStringList& arguments, const std::string& input = {})
    {
        start("wl-copy", QStringList{"--foreground"} + arguments, input);
    }
    // Copies with our own source, which offers each TYPE=CONTENT, and waits until it has.
    void copyOffering(const QStringList& offers)
    {
        auto& process = start(WAYLAND_CLIPBOARD_SOURCE_PROGRAM, offers);
        ASSERT_TRUE(process.waitForReadyRead(10000));
    }
    // Waits until the clipboard has counted `count` publications.
    void waitForCount(WaylandDataControlClipboard& clipboard, std::int64_t count)
    {
        ASSERT_TRUE(waitUntil([&] { return clipboard.changeCount() >= count; })) << "count " << count;
        EXPECT_EQ(clipboard.changeCount(), count);
    }

    std::unique_ptr<WaylandConnection> connection_ = WaylandConnection::connectToSession();
    BootTimeClock clock_;
    std::vector<std::unique_ptr<QProcess>> programs_;

    void TearDown() override
    {
        for (auto& process : programs_) {
            process->kill();
            process->waitForFinished();
        }
    }
};

TEST_F(WaylandDataControlClipboardTests, CountsEveryCopyOnceAndReadsWhatTheMonitorChoosesAsItIsAnnounced)
{
    ASSERT_TRUE(connection_);
    auto clipboard = watch(patientLimits);
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->protocolName(), "zwlr_data_control_manager_v1");
    std::vector<std::int64_t> published;
    const auto observation =
        clipboard->publishedChangeCount.observe([&](std::int64_t count) { published.push_back(count); });

    const std::string image("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    struct Case {
        const char* name;
        std::function<void()> copy;
        // Among the types declared (wl-copy adds the common text names to any text type).
        std::vector<std::string> declared;
        std::vector<std::pair<std::string, std::optional<std::string>>> read;
    };
    const std::vector<Case> cases{
        {"text",
         [&] { wlCopy({"Grüße, 世界"}); },
         {"text/plain", "text/plain;charset=utf-8", "TEXT", "STRING", "UTF8_STRING"},
         {{"UTF8_STRING", "Grüße, 世界"}}},
        {"files",
         [&] {
             wlCopy({"--type", "text/uri-list"}, "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n");
         },
         {"text/uri-list"},
         {{"text/uri-list", "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n"}}},
        {"an image",
         [&] {
             wlCopy({"--type", "image/png"}, image);
         },
         {"image/png"},
         {{"image/png", image}}},
        {"a secret with the password manager's marker",
         [&] {
             copyOffering({"text/plain;charset=utf-8=hunter2", "x-kde-passwordManagerHint=secret"});
         },
         {"text/plain;charset=utf-8", "x-kde-passwordManagerHint"},
         // Nothing of a secret is asked for, not even the marker.
         {{"text/plain;charset=utf-8", std::nullopt}, {"x-kde-passwordManagerHint", std::nullopt}}},
    };
    std::int64_t count = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.copy();
        waitForCount(*clipboard, ++count);
        const auto declared = runTask(clipboard->types());
        for (const auto& type : testCase.declared) {
            EXPECT_TRUE(declaresPasteboardType(declared, type)) << type;
        }
        EXPECT_EQ(runTask(clipboard->publishedTypes(count)), runTask(clipboard->types()));
        for (const auto& [type, bytes] : testCase.read) {
            EXPECT_EQ(runTask(clipboard->publishedData(count, type)), bytes) << type;
        }
        EXPECT_TRUE(clipboard->announcementTime(count).has_value());
        EXPECT_FALSE(clipboard->inputTimes(count).has_value());
    }
    EXPECT_EQ(published, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_LE(*clipboard->announcementTime(1), *clipboard->announcementTime(4));

    // A replaced copy keeps what was read of it at once, and only that.
    EXPECT_EQ(runTask(clipboard->publishedData(1, "UTF8_STRING")), "Grüße, 世界");
    EXPECT_EQ(runTask(clipboard->publishedData(1, "text/plain")), std::nullopt);
    EXPECT_EQ(runTask(clipboard->data("text/plain;charset=utf-8")), std::nullopt);
    // wl-copy offers a URI list as text too, read beside it.
    EXPECT_EQ(clipboard->keptBytes(), image.size() + std::string("Grüße, 世界").size()
                                          + 2 * std::string("file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n").size());

    // The first copy after the secret, however late, is taken for a clipboard manager's re-offer
    // of it; another program's copy after that is read again.
    runEventLoopFor(reofferSpans(2));
    copyOffering({"text/plain;charset=utf-8=hunter2"});
    waitForCount(*clipboard, 5);
    EXPECT_TRUE(clipboard->publishedConcealed(5));
    EXPECT_EQ(runTask(clipboard->data("text/plain;charset=utf-8")), std::nullopt);

    // The current one is still asked for a type not read at once; once observed, nothing is kept.
    wlCopy({"plain"});
    waitForCount(*clipboard, 6);
    EXPECT_FALSE(clipboard->publishedConcealed(6));
    EXPECT_EQ(runTask(clipboard->data("text/plain")), "plain");
    clipboard->releaseContents(6);
    EXPECT_EQ(clipboard->keptBytes(), 0U);
    EXPECT_EQ(runTask(clipboard->data("text/plain")), std::nullopt);
}

TEST_F(WaylandDataControlClipboardTests, ClearingTheClipboardIsNoPublication)
{
    auto clipboard = watch();
    ASSERT_TRUE(clipboard);
    wlCopy({"before"});
    waitForCount(*clipboard, 1);

    auto& clearing = start("wl-copy", {"--clear"});
    ASSERT_TRUE(clearing.waitForFinished(10000));
    ASSERT_TRUE(waitUntil([&] { return runTask(clipboard->types()).empty(); }));
    EXPECT_EQ(clipboard->changeCount(), 1);
    EXPECT_EQ(runTask(clipboard->data("UTF8_STRING")), std::nullopt);
    EXPECT_EQ(runTask(clipboard->publishedData(1, "UTF8_STRING")), "before");

    wlCopy({"after"});
    waitForCount(*clipboard, 2);
    EXPECT_EQ(runTask(clipboard->publishedData(2, "UTF8_STRING")), "after");
}

TEST_F(WaylandDataControlClipboardTests, TheCopyHeldWhenTheWatchBeginsIsNoPublicationButCanBeRead)
{
    copyOffering({"text/plain;charset=utf-8=held"});
    auto clipboard = watch();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->changeCount(), 0);
    EXPECT_EQ(runTask(clipboard->publishedTypes(0)), std::vector<std::string>{"text/plain;charset=utf-8"});
    EXPECT_EQ(runTask(clipboard->data("text/plain;charset=utf-8")), "held");
}

TEST_F(WaylandDataControlClipboardTests, RemembersTheLastPublications)
{
    auto clipboard = watch();
    ASSERT_TRUE(clipboard);
    const auto copies = static_cast<std::int64_t>(WaylandDataControlClipboard::rememberedPublications) + 1;
    for (std::int64_t copy = 1; copy <= copies; ++copy) {
        copyOffering({QString("text/plain;charset=utf-8=copy %1").arg(copy)});
        waitForCount(*clipboard, copy);
    }
    EXPECT_EQ(runTask(clipboard->publishedTypes(1)), std::nullopt);
    EXPECT_EQ(clipboard->announcementTime(1), std::nullopt);
    EXPECT_EQ(runTask(clipboard->publishedData(2, "text/plain;charset=utf-8")), "copy 2");
}

// The compositor's announcements are read, timed and answered whatever the main thread is doing:
// copies replaced while it is held up keep their times and their texts, and a flood meanwhile
// keeps no more pipes open than the publications remembered.
TEST_F(WaylandDataControlClipboardTests, CopiesReplacedWhileTheMainThreadIsHeldUpKeepTheirTimesAndTexts)
{
    auto clipboard = watch();
    ASSERT_TRUE(clipboard);
    // wl-copy serves its copy until another replaces it, and then ends. Waiting for a program
    // to finish serves no events.
    auto& copies = start("sh", {"-c", "wl-copy first; sleep 0.5; wl-copy second; sleep 0.5; wl-copy third"});
    ASSERT_TRUE(copies.waitForFinished(10000));
    waitForCount(*clipboard, 3);
    // Apart by more than the span within which publications fold into one, whatever a busy
    // machine does to wl-copy's own pace.
    for (const std::int64_t count : {1, 2}) {
        EXPECT_GE(*clipboard->announcementTime(count + 1) - *clipboard->announcementTime(count),
                  secondsDuration(DoubleCopyConfiguration::standard().pollingInterval()))
            << count;
    }
    EXPECT_EQ(runTask(clipboard->publishedData(1, "UTF8_STRING")), "first");
    EXPECT_EQ(runTask(clipboard->publishedData(2, "UTF8_STRING")), "second");

    const auto openPipes = [] {
        std::size_t pipes = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            pipes += std::filesystem::read_symlink(entry.path(), error).string().starts_with("pipe:") ? 1 : 0;
        }
        return pipes;
    };
    const int flood = 40;
    auto& flooding = start("sh", {"-c", QString("for i in $(seq 1 %1); do wl-copy copy$i; done").arg(flood)});
    const auto pipesBefore = openPipes();
    ASSERT_TRUE(flooding.waitForFinished(30000));
    EXPECT_LE(openPipes(), pipesBefore + WaylandDataControlClipboard::rememberedPublications);
    waitForCount(*clipboard, 3 + flood);
    EXPECT_EQ(runTask(clipboard->publishedData(3 + flood, "UTF8_STRING")), QString("copy%1").arg(flood).toStdString());
}

TEST_F(WaylandDataControlClipboardTests, ReadsEndAtTheLimitsWithoutHoldingUpTheEventLoop)
{
    auto clipboard = watch();
    ASSERT_TRUE(clipboard);
    const std::string large(limits.bytes + 5000, 'x');
    struct Case {
        const char* name;
        std::function<void()> copy;
        std::optional<std::size_t> size;
        // The owner keeps the read waiting until a limit: meanwhile the event loop runs on.
        bool keepsWaiting;
    };
    const std::vector<Case> cases{
        {"an owner that never writes", [&] { copyOffering({"text/plain;charset=utf-8=@silent"}); }, std::nullopt, true},
        {"an owner that writes on past the read limit", [&] { copyOffering({"text/plain;charset=utf-8=@trickle"}); },
         std::nullopt, true},
        {"an owner that pauses longer than an answer may be late",
         [&] { copyOffering({"text/plain;charset=utf-8=@pause"}); }, std::nullopt, true},
        {"an owner that closes its pipe unwritten", [&] { copyOffering({"text/plain;charset=utf-8="}); }, std::nullopt,
         false},
    };
    std::int64_t count = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.copy();
        waitForCount(*clipboard, ++count);
        int ticks = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
        ticking.start(10);
        const auto bytes = runTask(clipboard->publishedData(count, "text/plain;charset=utf-8"));
        EXPECT_EQ(bytes ? std::optional<std::size_t>(bytes->size()) : std::nullopt, testCase.size);
        if (testCase.keepsWaiting) {
            EXPECT_GT(ticks, 0);
        }
        EXPECT_FALSE(clipboard->publishedDataTooLarge(count, "text/plain;charset=utf-8"));
    }

    // Too large: nothing of it is kept, only that it was too large. The owner writes at once, but
    // a busy machine may run it late, so only the byte limit is near.
    clipboard.reset();
    clipboard = watch(patientLimits);
    ASSERT_TRUE(clipboard);
    wlCopy({"--type", "text/plain;charset=utf-8"}, large);
    waitForCount(*clipboard, 1);
    EXPECT_EQ(runTask(clipboard->publishedData(1, "text/plain;charset=utf-8")), std::nullopt);
    EXPECT_TRUE(clipboard->publishedDataTooLarge(1, "text/plain;charset=utf-8"));
}

TEST_F(WaylandDataControlClipboardTests, AnOwnersSingleWriteArrivesWholeAndNothingOfASecretIsAskedFor)
{
    auto clipboard = watch();
    ASSERT_TRUE(clipboard);
    // More than a pipe holds by default (64 KiB), written in one call.
    start(WAYLAND_CLIPBOARD_SOURCE_PROGRAM, {"text/plain;charset=utf-8=@bytes:90000"});
    waitForCount(*clipboard, 1);
    const auto bytes = runTask(clipboard->publishedData(1, "text/plain;charset=utf-8"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 90'000U);

    // A marked copy is asked for nothing, whatever its marker says; nor is the same text set again
    // without the marker after it, as a clipboard manager does, however late.
    struct Case {
        const char* name;
        QStringList arguments;
    };
    const QStringList secret{"text/plain;charset=utf-8=hunter2", "x-kde-passwordManagerHint=secret"};
    const Case cases[] = {
        {"secret", secret},
        {"as echo writes it", {"text/plain;charset=utf-8=hunter2", "x-kde-passwordManagerHint=secret\n"}},
        {"a value that says nothing", {"text/plain;charset=utf-8=hunter2", "x-kde-passwordManagerHint=a"}},
        {"a value that shows no secret", {"text/plain;charset=utf-8=hunter2", "x-kde-passwordManagerHint=none"}},
        {"a large value", {"text/plain;charset=utf-8=hunter2", "x-kde-passwordManagerHint=@bytes:1000000"}},
        {"re-offered unmarked 20 ms later", QStringList{"--reoffer-unmarked", "20"} + secret},
        {"re-offered unmarked 40 ms later", QStringList{"--reoffer-unmarked", "40"} + secret},
        {"re-offered unmarked 100 ms later", QStringList{"--reoffer-unmarked", "100"} + secret},
        {"re-offered unmarked a second later", QStringList{"--reoffer-unmarked", "1000"} + secret},
    };
    std::int64_t count = 1;
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        auto& owner = start(WAYLAND_CLIPBOARD_SOURCE_PROGRAM, arguments);
        const bool reoffered = arguments.first() == "--reoffer-unmarked";
        count += reoffered ? 2 : 1;
        waitForCount(*clipboard, count);
        if (reoffered) {
            ASSERT_TRUE(clipboard->publishedConcealed(count - 1));
        }
        EXPECT_TRUE(clipboard->publishedConcealed(count));
        EXPECT_EQ(runTask(clipboard->publishedData(count, "text/plain;charset=utf-8")), std::nullopt);
        QByteArray printed;
        ASSERT_TRUE(waitUntil([&] {
            printed += owner.readAllStandardOutput();
            return printed.contains("set");
        }));
        // Past the span of a manager's re-offers.
        runEventLoopFor(reofferSpans(2));
        printed += owner.readAllStandardOutput();
        EXPECT_FALSE(printed.contains("asked")) << printed.toStdString();
    }

    // Past that span, a copy is read again.
    runEventLoopFor(reofferSpans(1));
    start(WAYLAND_CLIPBOARD_SOURCE_PROGRAM, {"text/plain;charset=utf-8=plain"});
    waitForCount(*clipboard, ++count);
    EXPECT_EQ(runTask(clipboard->publishedData(count, "text/plain;charset=utf-8")), "plain");
}

} // namespace
