#include "linux/BootTimeClock.h"
#include "linux/x11/X11Clipboard.h"
#include "linux/x11/X11SelectionReader.h"
#include "linux/x11/XcbConnection.h"

#include "fake/ManualClock.h"

#include "RunTask.h"
#include "TemporaryFolder.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Runs the event loop until `condition` holds; false when `limit` passes first.
bool clipboardWaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    const QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (condition() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    check.start(5);
    if (!condition()) {
        loop.exec();
    }
    return condition();
}

// One of the clipboard programs, running on the test's X server, with its output lines.
class ClipboardProgram {
public:
    ClipboardProgram(const std::string& display, const QString& path, const QStringList& arguments)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine()) {
                lines_.push_back(process_.readLine().trimmed().toStdString());
            }
        });
        process_.start(path, arguments);
    }
    ~ClipboardProgram()
    {
        process_.kill();
        process_.waitForFinished();
    }

    bool printed(const std::string& line) const
    {
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    std::size_t timesPrinted(const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
    }
    // Waits for `line` without running the event loop, as a process held up elsewhere does.
    bool blockUntilPrinted(const std::string& line)
    {
        while (!printed(line)) {
            if (!process_.waitForReadyRead(20000)) {
                return false;
            }
        }
        return true;
    }
    bool hasEnded() const { return process_.state() == QProcess::NotRunning; }

private:
    QProcess process_;
    std::vector<std::string> lines_;
};

QCoro::Task<> setAfter(Clock& clock, Clock::Duration duration, bool& flag)
{
    co_await clock.sleep(duration, CancellationToken());
    flag = true;
}

// Lets the coroutines a test leaves behind (abandoned reads, cancelled timers) end on
// the event loop after the fixture's members are gone.
struct DrainsEventLoopAtEnd {
    ~DrainsEventLoopAtEnd()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
        }
    }
};

class X11ClipboardTests : private DrainsEventLoopAtEnd, public testing::Test {
protected:
    ClipboardProgram& launch(const QString& path, const QStringList& arguments)
    {
        programs_.push_back(std::make_unique<ClipboardProgram>(server_.display(), path, arguments));
        return *programs_.back();
    }
    ClipboardProgram& copyingApplication(const QStringList& arguments)
    {
        return launch(CLIPBOARD_OWNER_PROGRAM, arguments);
    }
    // Stops every program started so far.
    void stopPrograms() { programs_.clear(); }

    // Hands out the events the server sent before now; returns the clipboard's owner.
    xcb_window_t syncWithServer()
    {
        auto* xcb = connection_.get();
        auto* reply =
            xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, connection_.atom("CLIPBOARD")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(reply);
        connection_.dispatchPending();
        return owner;
    }
    // Waits until every change of owner the server reported so far is counted or folded.
    void settle()
    {
        syncWithServer();
        ASSERT_TRUE(clipboardWaitUntil([&] { return clipboard_.undecidedPublicationCount() == 0; }));
    }

    XvfbServer server_;
    XcbConnection connection_{server_.display()};
    BootTimeClock clock_;
    X11Clipboard clipboard_{connection_, clock_};
    std::vector<std::unique_ptr<ClipboardProgram>> programs_;
};

TEST_F(X11ClipboardTests, CountsEveryCopyOfOneApplicationAndPublishesEachCount)
{
    std::vector<std::int64_t> published;
    const auto observation =
        clipboard_.publishedChangeCount.observe([&](std::int64_t count) { published.push_back(count); });
    EXPECT_EQ(clipboard_.name(), "CLIPBOARD");

    auto& application = copyingApplication({"--type", "UTF8_STRING=twice", "--copies", "2", "--gap-ms", "30"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 2"); }));
    settle();

    EXPECT_EQ(clipboard_.changeCount(), 2);
    EXPECT_EQ(published, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(X11ClipboardTests, ReadsTypesInTheOwnersOrderAndTheirBytesExactly)
{
    const std::string text = "Grüße, 世界 🎉\nzweite Zeile\t";
    std::string large;
    while (large.size() < 1'000'000) {
        large += "Ein großer Text über viele Zeilen — " + std::to_string(large.size()) + "\n";
    }
    TemporaryFolder folder;
    const auto largeFile = folder / "large.txt";
    std::ofstream(largeFile, std::ios::binary) << large;

    struct Case {
        const char* name;
        QStringList arguments;
        std::vector<std::string> types;
        std::vector<std::pair<std::string, std::string>> values;
    };
    const std::vector<Case> cases{
        {"UTF-8 text under several targets",
         {"--type", QString::fromStdString("UTF8_STRING=" + text), "--type",
          QString::fromStdString("text/plain;charset=utf-8=" + text)},
         {"UTF8_STRING", "text/plain;charset=utf-8"},
         {{"UTF8_STRING", text}, {"text/plain;charset=utf-8", text}}},
        {"a megabyte, sent incrementally",
         {"--type-file", QString::fromStdString("UTF8_STRING=" + largeFile.string())},
         {"UTF8_STRING"},
         {{"UTF8_STRING", large}}},
        {"a megabyte in one property, read in pieces",
         {"--type-file", QString::fromStdString("UTF8_STRING=" + largeFile.string()), "--incr-above", "2000000"},
         {"UTF8_STRING"},
         {{"UTF8_STRING", large}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto& application = copyingApplication(testCase.arguments);
        ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 1"); }));
        settle();

        EXPECT_EQ(runTask(clipboard_.types()), testCase.types);
        for (const auto& [type, value] : testCase.values) {
            const auto bytes = runTask(clipboard_.data(type));
            ASSERT_TRUE(bytes.has_value()) << type;
            EXPECT_EQ(bytes->size(), value.size()) << type;
            EXPECT_TRUE(*bytes == value) << type;
        }
        EXPECT_EQ(runTask(clipboard_.data("image/png")), std::nullopt);
        stopPrograms();
    }
}

TEST_F(X11ClipboardTests, AHungOwnerYieldsNothingWithoutBlockingAndLeavesNothingBehind)
{
    auto& hung = copyingApplication({"--type", "UTF8_STRING=never sent", "--hang"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return hung.printed("copied 1"); }));
    settle();
    ASSERT_EQ(clipboard_.changeCount(), 1);

    bool otherWorkRan = false;
    QCoro::Task<> otherWork = setAfter(clock_, 50ms, otherWorkRan);
    const auto start = clock_.now();
    EXPECT_EQ(runTask(clipboard_.types()), std::vector<std::string>());
    EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::nullopt);
    EXPECT_TRUE(otherWorkRan);
    EXPECT_LT(clock_.now() - start, secondsDuration(5));

    auto& answering = copyingApplication({"--type", "UTF8_STRING=answered"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return answering.printed("copied 1"); }));
    settle();
    EXPECT_EQ(clipboard_.changeCount(), 2);
    EXPECT_EQ(runTask(clipboard_.types()), std::vector<std::string>{"UTF8_STRING"});
    EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::optional<std::string>("answered"));
}

TEST_F(X11ClipboardTests, AnOwnerGoingAwayIsNoPublication)
{
    auto& application = copyingApplication({"--type", "UTF8_STRING=short-lived", "--exit-after-ms", "200"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 1") && application.hasEnded(); }));
    ASSERT_TRUE(clipboardWaitUntil([&] { return syncWithServer() == XCB_WINDOW_NONE; }));
    settle();

    EXPECT_EQ(clipboard_.changeCount(), 1);
    EXPECT_EQ(runTask(clipboard_.types()), std::vector<std::string>());
    EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::nullopt);
}

TEST_F(X11ClipboardTests, AClipboardManagersTakeoverIsFoldedIntoTheCopyItMirrors)
{
    auto& manager = launch(CLIPBOARD_MANAGER_PROGRAM, {});
    ASSERT_TRUE(clipboardWaitUntil([&] { return manager.printed("watching"); }));

    struct Case {
        const char* name;
        int copies;
        int gapMilliseconds;
        std::int64_t counted;
    };
    const std::vector<Case> cases{
        {"one copy", 1, 0, 1},
        {"two copies 250 ms apart", 2, 250, 2},
    };
    int takeovers = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto before = clipboard_.changeCount();
        const std::string text = std::string("kept by the manager: ") + testCase.name;
        auto& application = copyingApplication({"--type", QString::fromStdString("UTF8_STRING=" + text), "--type",
                                                QString::fromStdString("text/plain=" + text), "--copies",
                                                QString::number(testCase.copies), "--gap-ms",
                                                QString::number(testCase.gapMilliseconds)});
        takeovers += testCase.copies;
        const auto copied = "copied " + std::to_string(testCase.copies);
        const auto managed = "managed " + std::to_string(takeovers);
        ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed(copied) && manager.printed(managed); }));
        settle();

        EXPECT_EQ(clipboard_.changeCount() - before, testCase.counted);
        EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::optional<std::string>(text));
    }
}

TEST_F(X11ClipboardTests, AClipboardManagerSlowerThanATenthOfASecondIsFoldedWithinTheThreshold)
{
    clipboard_.setDoubleCopyThreshold(0.5);
    for (const int delay : {150, 250}) {
        SCOPED_TRACE(delay);
        auto& manager = launch(CLIPBOARD_MANAGER_PROGRAM, {"--delay-ms", QString::number(delay)});
        ASSERT_TRUE(clipboardWaitUntil([&] { return manager.printed("watching"); }));
        const auto before = clipboard_.changeCount();
        auto& application = copyingApplication({"--type", "UTF8_STRING=kept slowly"});
        ASSERT_TRUE(
            clipboardWaitUntil([&] { return application.printed("copied 1") && manager.printed("managed 1"); }));
        settle();

        EXPECT_EQ(clipboard_.changeCount() - before, 1);
        stopPrograms();
    }
}

TEST_F(X11ClipboardTests, AClipboardManagerAnsweringLaterThanAReplyMayIsStillFolded)
{
    // Takes the copy over 30 ms after it and answers every request 800 ms after it came,
    // as a manager does on a busy machine.
    auto& manager = copyingApplication(
        {"--type", "UTF8_STRING=kept late", "--after-other-owner", "30", "--answer-delay-ms", "800"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return manager.printed("waiting"); }));
    auto& application = copyingApplication({"--type", "UTF8_STRING=kept late"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 1") && manager.printed("copied 1"); }));
    settle();

    EXPECT_EQ(clipboard_.changeCount(), 1);
    EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::optional<std::string>("kept late"));
}

TEST_F(X11ClipboardTests, APublicationReplacedAMomentLaterCanStillBeRead)
{
    clipboard_.setTypesReadOnAnnouncement([](const std::vector<std::string>&) {
        return std::vector<std::string>{"UTF8_STRING", "text/plain"};
    });
    auto& second = copyingApplication({"--type", "UTF8_STRING=second", "--after-other-owner", "30"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return second.printed("waiting"); }));
    auto& first = copyingApplication({"--type", "UTF8_STRING=first", "--type", "text/html=<b>first</b>"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return first.printed("copied 1") && second.printed("copied 1"); }));
    settle();

    ASSERT_EQ(clipboard_.changeCount(), 2);
    EXPECT_EQ(runTask(clipboard_.publishedTypes(1)), (std::vector<std::string>{"UTF8_STRING", "text/html"}));
    EXPECT_EQ(runTask(clipboard_.publishedData(1, "UTF8_STRING")), std::optional<std::string>("first"));
    // Only what was read at once: the owner now is another.
    EXPECT_EQ(runTask(clipboard_.publishedData(1, "text/html")), std::nullopt);
    EXPECT_EQ(runTask(clipboard_.publishedData(2, "UTF8_STRING")), std::optional<std::string>("second"));
    ASSERT_TRUE(clipboard_.announcementTime(1) && clipboard_.announcementTime(2));
    EXPECT_LE(*clipboard_.announcementTime(1), *clipboard_.announcementTime(2));
    EXPECT_LE(*clipboard_.announcementTime(2), clock_.now());
    EXPECT_EQ(clipboard_.announcementTime(3), std::nullopt);
}

TEST_F(X11ClipboardTests, ACopyIsStillReadWhenItsOwnerAnswersAfterCopyingAgain)
{
    clipboard_.setTypesReadOnAnnouncement([](const std::vector<std::string>&) {
        return std::vector<std::string>{"UTF8_STRING", "text/html", "text/uri-list"};
    });
    struct Case {
        const char* name;
        QStringList offers;
        std::string type;
        std::string value;
    };
    // A busy application: the second copy comes before it answers for the first. A file
    // manager refuses what was asked at the time of its first copy: nothing but the targets
    // is asked before they show no secret.
    const std::vector<Case> cases{
        {"text", {"--type", "UTF8_STRING=copied while busy", "--type", "text/html=<i>busy</i>"}, "text/html",
         "<i>busy</i>"},
        {"files", {"--type", "text/uri-list=file:///tmp/a%20b", "--refuse-older"}, "text/uri-list",
         "file:///tmp/a%20b"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto before = clipboard_.changeCount();
        auto& application = copyingApplication(QStringList(testCase.offers) << "--copies" << "2" << "--gap-ms" << "100"
                                                                            << "--answer-delay-ms" << "250");
        ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 2"); }));
        settle();

        ASSERT_EQ(clipboard_.changeCount() - before, 2);
        EXPECT_TRUE(runTask(clipboard_.publishedTypes(before + 1)));
        // Asked for only once the targets came, by then of the newer copy's owner: read from
        // the window's next copy.
        for (const auto changeCount : {before + 1, before + 2}) {
            EXPECT_EQ(runTask(clipboard_.publishedData(changeCount, testCase.type)),
                      std::optional<std::string>(testCase.value));
        }
        stopPrograms();
    }
}

TEST_F(X11ClipboardTests, ACopyItsWindowReplacedBeforeItCouldBeReadIsReadFromTheNextCopy)
{
    clipboard_.setTypesReadOnAnnouncement(
        [](const std::vector<std::string>&) { return std::vector<std::string>{"UTF8_STRING"}; });
    auto& application = copyingApplication({"--type", "UTF8_STRING=twice", "--copies", "2", "--gap-ms", "150"});
    // Held up until both copies are made: the first is asked for only once the second replaced it.
    ASSERT_TRUE(application.blockUntilPrinted("copied 2"));
    settle();

    ASSERT_EQ(clipboard_.changeCount(), 2);
    for (const std::int64_t changeCount : {1, 2}) {
        SCOPED_TRACE(changeCount);
        EXPECT_EQ(runTask(clipboard_.publishedTypes(changeCount)), std::vector<std::string>{"UTF8_STRING"});
        EXPECT_EQ(runTask(clipboard_.publishedData(changeCount, "UTF8_STRING")), std::optional<std::string>("twice"));
    }
}

// A large image arrives in pieces; a person's second Ctrl+C makes the window take the clipboard
// again before the pieces of the first have all come, which ends that read. The first copy is
// read as the monitor reads it, as soon as it is counted.
TEST_F(X11ClipboardTests, AnImageStillArrivingWhenItsWindowCopiesAgainIsReadFromTheNextCopy)
{
    clipboard_.setTypesReadOnAnnouncement(
        [](const std::vector<std::string>&) { return std::vector<std::string>{"image/png"}; });
    auto& application = copyingApplication(
        {"--type", "image/png=a large image", "--trickle-ms", "30", "--copies", "2", "--gap-ms", "150"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return clipboard_.changeCount() == 1; }));
    std::optional<std::optional<std::string>> firstCopy;
    QCoro::Task<> reading = [](X11Clipboard& clipboard,
                               std::optional<std::optional<std::string>>& result) -> QCoro::Task<> {
        co_await clipboard.publishedTypes(1);
        result = co_await clipboard.publishedData(1, "image/png");
    }(clipboard_, firstCopy);
    ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 2") && firstCopy; }));

    EXPECT_EQ(clipboard_.changeCount(), 2);
    EXPECT_EQ(*firstCopy, std::optional<std::string>("a large image"));
}

// GNOME's window manager announces each copy of a GTK program twice, at once: one copy, whose
// text either announcement gives. Two copies a person makes stay two.
TEST_F(X11ClipboardTests, ACopyItsWindowAnnouncesTwiceAtOnceIsOneCopy)
{
    clipboard_.setTypesReadOnAnnouncement(
        [](const std::vector<std::string>&) { return std::vector<std::string>{"UTF8_STRING"}; });
    auto& application = copyingApplication(
        {"--type", "UTF8_STRING=announced twice", "--announce-twice", "--copies", "2", "--gap-ms", "150"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 2"); }));
    settle();

    ASSERT_EQ(clipboard_.changeCount(), 2);
    for (const std::int64_t changeCount : {1, 2}) {
        SCOPED_TRACE(changeCount);
        EXPECT_EQ(runTask(clipboard_.publishedData(changeCount, "UTF8_STRING")),
                  std::optional<std::string>("announced twice"));
    }
}

TEST_F(X11ClipboardTests, AnotherApplicationCopyingRightAfterIsCountedUnlessItOffersTheSameContent)
{
    struct Case {
        const char* name;
        QStringList second;
        std::optional<std::string> current;
    };
    const std::vector<Case> cases{
        {"other content", {"--type", "UTF8_STRING=second"}, "second"},
        // Nothing shows it is the same copy: it may be a real one.
        {"content that cannot be read", {"--type", "UTF8_STRING=never sent", "--hang"}, std::nullopt},
    };
    for (const auto& [name, secondArguments, current] : cases) {
        SCOPED_TRACE(name);
        const auto before = clipboard_.changeCount();
        auto& second = copyingApplication(QStringList(secondArguments) << "--after-other-owner"
                                                                       << "30");
        ASSERT_TRUE(clipboardWaitUntil([&] { return second.printed("waiting"); }));
        auto& first = copyingApplication({"--type", "UTF8_STRING=first"});
        ASSERT_TRUE(clipboardWaitUntil([&] { return first.printed("copied 1") && second.printed("copied 1"); }));
        settle();

        EXPECT_EQ(clipboard_.changeCount() - before, 2);
        EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), current);
        stopPrograms();
    }
}

// A copy a password manager marks, whatever the marker says, and another window's copy taking
// it over without the marker (as a clipboard manager may), are asked for nothing but their targets.
TEST_F(X11ClipboardTests, NothingOfASecretOrOfATakeoverOfItIsAskedFor)
{
    for (const char* marker : {"secret", "secret\n", "a", "none"}) {
        SCOPED_TRACE(marker);
        const auto before = clipboard_.changeCount();
        auto& takeover =
            copyingApplication({"--type", "UTF8_STRING=hunter2", "--after-other-owner", "30", "--report-requests"});
        ASSERT_TRUE(clipboardWaitUntil([&] { return takeover.printed("waiting"); }));
        auto& secret = copyingApplication({"--type", "UTF8_STRING=hunter2", "--type",
                                           QString("x-kde-passwordManagerHint=") + marker, "--report-requests"});
        ASSERT_TRUE(clipboardWaitUntil([&] { return secret.printed("copied 1") && takeover.printed("copied 1"); }));
        settle();

        ASSERT_EQ(clipboard_.changeCount() - before, 2);
        for (const auto changeCount : {before + 1, before + 2}) {
            EXPECT_TRUE(clipboard_.publishedConcealed(changeCount));
            EXPECT_EQ(runTask(clipboard_.publishedData(changeCount, "UTF8_STRING")), std::nullopt);
        }
        EXPECT_FALSE(secret.printed("asked for content"));
        EXPECT_FALSE(takeover.printed("asked for content"));
        stopPrograms();
    }
}

// A clipboard manager may take a secret over without its marker at any time (one that restores
// the clipboard when its owner goes away, whenever that is): every copy after a secret is
// concealed until the person copies anew, in the window that has the keyboard. A secret's file
// list is never asked for either.
TEST_F(X11ClipboardTests, EveryCopyAfterASecretIsConcealedUntilThePersonCopiesAnew)
{
    clipboard_.setTypesReadOnAnnouncement(
        [](const std::vector<std::string>& declared) { return declared; });
    for (const int delay : {100, 400, 700, 2000}) {
        SCOPED_TRACE(delay);
        const auto before = clipboard_.changeCount();
        auto& takeover = copyingApplication({"--type", "UTF8_STRING=hunter2", "--type", "text/uri-list=file:///hunter2",
                                             "--after-other-owner", QString::number(delay), "--report-requests"});
        ASSERT_TRUE(clipboardWaitUntil([&] { return takeover.printed("waiting"); }));
        auto& secret = copyingApplication({"--focus", "--type", "UTF8_STRING=hunter2", "--type",
                                           "text/uri-list=file:///hunter2", "--type", "x-kde-passwordManagerHint=secret",
                                           "--report-requests"});
        ASSERT_TRUE(clipboardWaitUntil([&] { return secret.printed("copied 1") && takeover.printed("copied 1"); }));
        settle();
        ASSERT_EQ(clipboard_.changeCount() - before, 2);
        for (const auto changeCount : {before + 1, before + 2}) {
            EXPECT_EQ(runTask(clipboard_.publishedData(changeCount, "UTF8_STRING")), std::nullopt);
            EXPECT_TRUE(clipboard_.publishedConcealed(changeCount));
        }
        EXPECT_FALSE(secret.printed("asked for content"));
        EXPECT_FALSE(takeover.printed("asked for content"));

        // Later than the takeover window, within which another window's copy is a takeover anyway.
        clipboardWaitUntil([] { return false; }, 400ms);
        auto& person = copyingApplication({"--focus", "--type", "UTF8_STRING=copied anew"});
        ASSERT_TRUE(clipboardWaitUntil([&] { return person.printed("copied 1"); }));
        settle();
        EXPECT_EQ(runTask(clipboard_.publishedData(before + 3, "UTF8_STRING")), std::optional<std::string>("copied anew"));
        EXPECT_FALSE(clipboard_.publishedConcealed(before + 3));
        stopPrograms();
    }
}

// Two copies lie as far apart as the times their owner gave (an application busy when the
// person copied takes the clipboard late, at the key press's time, here less and more than
// the double-copy threshold late), however late they are handed over, unless the computer
// slept between. Handed over together, the later never lies before the earlier.
TEST_F(X11ClipboardTests, CopiesLieAtTheTimesTheirOwnersGaveHoweverLateTheyAreHandedOver)
{
    struct Case {
        const char* name;
        int gapMilliseconds;
        // How long after the time it gives the application takes the clipboard again.
        std::optional<int> lateMilliseconds;
        bool suspendedBetween;
        bool handedOverTogether;
    };
    for (const auto& [name, gapMilliseconds, lateMilliseconds, suspendedBetween, handedOverTogether] :
         {Case{"held up between", 500, std::nullopt, false, false},
          Case{"suspended between", 500, std::nullopt, true, false}, Case{"taken late", 200, 150, false, false},
          Case{"taken later than the threshold", 200, 600, false, false},
          Case{"both handed over late, the second taken late", 200, 150, false, true}}) {
        SCOPED_TRACE(name);
        // A clipboard on a clock the test moves, and with the test's time suspended.
        ManualClock clock;
        Clock::Duration suspended{};
        // The clipboard ends its reads as it goes, on the event loop: they end before the clock
        // they wait on.
        [&] {
            X11Clipboard clipboard(connection_, clock,
                                   X11Clipboard::ReadLimits{.reply = X11Clipboard::replyLimit,
                                                            .read = X11Clipboard::readLimit,
                                                            .bytes = X11Clipboard::byteLimit},
                                   [&suspended] { return suspended; });
            const auto counted = [&](std::int64_t changeCount) {
                syncWithServer();
                return clipboardWaitUntil([&] {
                    return clipboard.changeCount() == changeCount && clipboard.undecidedPublicationCount() == 0;
                });
            };
            // One application copying twice: two applications' copies this close would be compared
            // as a clipboard manager's takeover, on reads whose time limits run on this clock, which
            // moves only when the test moves it.
            QStringList arguments{"--type", "UTF8_STRING=copied", "--copies", "2"};
            arguments << "--gap-ms" << QString::number(gapMilliseconds);
            if (lateMilliseconds) {
                arguments << "--late-ms" << QString::number(*lateMilliseconds);
            }
            auto& application = copyingApplication(arguments);
            if (!handedOverTogether) {
                ASSERT_TRUE(clipboardWaitUntil([&] { return application.printed("copied 1"); }));
                ASSERT_TRUE(counted(1));
            }

            // The second copy (and the first, handed over together) comes while this thread is
            // held up, and is handed over 2 s late.
            ASSERT_TRUE(application.blockUntilPrinted("copied 2"));
            clock.advance(2s);
            if (suspendedBetween) {
                suspended += 2s;
            }
            ASSERT_TRUE(counted(2));

            const auto interval = *clipboard.announcementTime(2) - *clipboard.announcementTime(1);
            const auto first = *clipboard.inputTimes(1);
            const auto second = *clipboard.inputTimes(2);
            const std::chrono::milliseconds ownersInterval(second.copiedAt - first.copiedAt);
            const std::chrono::milliseconds late(second.announcedAt - second.copiedAt);
            ASSERT_LT(ownersInterval, 1s);
            ASSERT_GE(late, std::chrono::milliseconds(lateMilliseconds.value_or(0)));
            if (suspendedBetween) {
                EXPECT_GT(interval, ownersInterval + 1s) << "the time asleep counts";
            } else if (handedOverTogether) {
                // Neither copy's lateness is known from the timeline alone.
                EXPECT_GE(interval, 0ms);
                EXPECT_LE(interval, ownersInterval);
            } else {
                EXPECT_EQ(interval, ownersInterval);
            }
            stopPrograms();
        }();
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
        }
    }
}

// A clipboard with small limits, so tests need neither long waits nor huge copies.
class X11ClipboardLimitTests : private DrainsEventLoopAtEnd, public testing::Test {
protected:
    ClipboardProgram& copyingApplication(const QStringList& arguments)
    {
        programs_.push_back(std::make_unique<ClipboardProgram>(server_.display(), CLIPBOARD_OWNER_PROGRAM, arguments));
        return *programs_.back();
    }

    // The windows on the server, every client's, which are all the root window's children.
    std::size_t windowCount()
    {
        auto* xcb = connection_.get();
        auto* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, connection_.rootWindow()), nullptr);
        const auto count = tree ? static_cast<std::size_t>(tree->children_len) : 0;
        std::free(tree);
        return count;
    }

    XvfbServer server_;
    XcbConnection connection_{server_.display()};
    BootTimeClock clock_;
    X11Clipboard clipboard_{connection_, clock_,
                            X11Clipboard::ReadLimits{.reply = 500ms, .read = 1500ms, .bytes = 100'000}};
    std::vector<std::unique_ptr<ClipboardProgram>> programs_;
};

TEST_F(X11ClipboardLimitTests, AnOwnerAnsweringSteadilyButSlowlyIsCutOffAtTheReadLimit)
{
    // Four bytes, each 400 ms after the last: every piece in time, the whole too late.
    auto& slow = copyingApplication({"--type", "UTF8_STRING=slow", "--trickle-ms", "400"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return slow.printed("copied 1") && clipboard_.changeCount() == 1; }));
    EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::nullopt);
}

TEST_F(X11ClipboardLimitTests, AReadEndsAsSoonAsAnotherOwnerTakesTheClipboard)
{
    // Two bytes 400 ms apart would arrive well within the read limit.
    auto& slow = copyingApplication({"--type", "UTF8_STRING=ok", "--trickle-ms", "400"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return slow.printed("copied 1") && clipboard_.changeCount() == 1; }));
    std::optional<std::optional<std::string>> slowRead;
    // Later than a clipboard manager would take the copy over.
    clipboard_.setDoubleCopyThreshold(0.1);
    clipboardWaitUntil([] { return false; }, 300ms);
    QCoro::Task<> reading = [](X11Clipboard& clipboard,
                               std::optional<std::optional<std::string>>& result) -> QCoro::Task<> {
        result = co_await clipboard.publishedData(1, "UTF8_STRING");
    }(clipboard_, slowRead);

    auto& newer = copyingApplication({"--type", "UTF8_STRING=newer"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return newer.printed("copied 1") && clipboard_.changeCount() == 2; }));
    ASSERT_TRUE(clipboardWaitUntil([&] { return slowRead.has_value(); }));
    EXPECT_EQ(*slowRead, std::nullopt);
    EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::optional<std::string>("newer"));
}

TEST_F(X11ClipboardLimitTests, AnAnswerLaterThanTheReplyLimitStillFindsItsWindowWhichGoesThen)
{
    // Some owners end when an answer finds its window gone (GNOME's window manager refusing a
    // target). The announcement asks for the targets alone, whose answer comes late.
    const auto windowsBefore = windowCount();
    auto& late = copyingApplication({"--type", "UTF8_STRING=late", "--answer-delay-ms", "800", "--report-answers"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return late.printed("copied 1") && clipboard_.changeCount() == 1; }));
    EXPECT_EQ(runTask(clipboard_.types()), std::vector<std::string>());
    ASSERT_TRUE(
        clipboardWaitUntil([&] { return late.timesPrinted("answered") + late.timesPrinted("answer lost") >= 1; }));
    EXPECT_EQ(late.timesPrinted("answer lost"), 0U);
    // Only the owner's own window is left.
    EXPECT_TRUE(clipboardWaitUntil([&] { return windowCount() == windowsBefore + 1; }, 2s));
}

TEST_F(X11ClipboardLimitTests, WindowsWaitingForAHungOwnersAnswersStayFew)
{
    auto& hung = copyingApplication({"--type", "UTF8_STRING=never sent", "--hang"});
    ASSERT_TRUE(clipboardWaitUntil([&] { return hung.printed("copied 1") && clipboard_.changeCount() == 1; }));
    const auto windowsBefore = windowCount();
    X11SelectionReader reader(connection_, clock_, connection_.atom("CLIPBOARD"),
                              X11SelectionReader::Limits{.reply = 5ms, .read = 5ms});
    for (std::size_t conversion = 0; conversion < 3 * X11SelectionReader::keptWindowLimit; ++conversion) {
        EXPECT_EQ(runTask(reader.convert(connection_.atom("UTF8_STRING"), XCB_CURRENT_TIME)), std::nullopt);
    }
    EXPECT_LE(windowCount(), windowsBefore + X11SelectionReader::keptWindowLimit);
}

TEST_F(X11ClipboardLimitTests, ReadsStopOneBytePastTheLimitAndKeepNothing)
{
    const std::string large(300'000, 'x');
    TemporaryFolder folder;
    const auto file = folder / "large.txt";
    std::ofstream(file, std::ios::binary) << large;
    for (const char* incrementalAbove : {"65536", "1000000"}) {
        SCOPED_TRACE(incrementalAbove);
        const auto before = clipboard_.changeCount();
        auto& application = copyingApplication(
            {"--type-file", QString::fromStdString("UTF8_STRING=" + file.string()), "--incr-above", incrementalAbove});
        ASSERT_TRUE(clipboardWaitUntil(
            [&] { return application.printed("copied 1") && clipboard_.changeCount() == before + 1; }));
        // Too large: nothing of it is kept, only that it was too large.
        EXPECT_EQ(runTask(clipboard_.data("UTF8_STRING")), std::nullopt);
        EXPECT_TRUE(clipboard_.publishedDataTooLarge(clipboard_.changeCount(), "UTF8_STRING"));
        EXPECT_EQ(clipboard_.keptBytes(), 0U);
        programs_.clear();
    }
}

} // namespace
