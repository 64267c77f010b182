#include "BusyThreads.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include "DoubleCopyKit/CopiedContentClassifier.h"
#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "linux/BootTimeClock.h"
#include "linux/ChangeDrivenTimer.h"
#include "linux/DesktopEntryIndex.h"
#include "linux/x11/X11Clipboard.h"
#include "linux/x11/X11DesktopApplications.h"
#include "linux/x11/X11KeyboardState.h"
#include "linux/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A double copy on a real X server with a window manager: the keyboard through xdotool,
// the copying application and the clipboard manager as our own programs (or a real
// editor), and the monitor on the production adapters, polling every 50 ms with a 0.3 s
// threshold. Every test runs on a quiet machine and on one whose cores are all busy.
class DoubleCopyEndToEndTest : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { server = new XvfbServer(XvfbServer::Options{.windowManager = true}); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    DoubleCopyEndToEndTest()
    {
        if (GetParam()) {
            load = std::make_unique<BusyThreads>();
        }
        monitor = std::make_unique<PasteboardDoubleCopyMonitor>(
            DoubleCopyConfiguration::standard(),
            PasteboardDoubleCopyMonitor::Ports{
                .pasteboard = clipboard,
                .keyboard = keyboard,
                .applications = applications,
                .clock = clock,
                .makeTimer =
                    [this] { return std::make_unique<ChangeDrivenTimer>(clock, clipboard.publishedChangeCount); }},
            false, nullptr, [this](const DoubleCopyEvent& event) { triggers.push_back(event); });
        monitor->start();
    }

    ~DoubleCopyEndToEndTest() override
    {
        server->run({"xdotool", "keyup", "ctrl"});
        for (const auto process : programs) {
            server->stop(process);
        }
        monitor.reset();
        load.reset();
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Waits until the monitor has observed every publication, then one double-copy interval
    // more: a trigger needs a second copy within that interval, so none can come after it.
    void settle(std::chrono::milliseconds extra = {})
    {
        ASSERT_TRUE(waitUntil([&] { return monitor->detector().observedChangeCount() == clipboard.changeCount(); }));
        waitUntil([] { return false; }, int((doubleCopyInterval + extra).count()));
        ASSERT_TRUE(waitUntil([&] { return monitor->detector().observedChangeCount() == clipboard.changeCount(); }));
    }

    // Waits for the trigger of a double copy, then shows that no second one follows.
    void expectOneTrigger()
    {
        ASSERT_TRUE(waitUntil([&] { return !triggers.empty(); })) << "copies seen: " << clipboard.changeCount();
        settle();
        ASSERT_EQ(triggers.size(), 1U);
    }

    // Copies with our owner program, as an application does, and waits until the
    // monitor has observed every copy.
    void copy(std::vector<std::string> offered, int copies, int gapMs, std::vector<std::string> options = {})
    {
        const auto before = clipboard.changeCount();
        std::vector<std::string> arguments{CLIPBOARD_OWNER_PROGRAM, "--copies", std::to_string(copies), "--gap-ms",
                                           std::to_string(gapMs)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (auto& type : offered) {
            arguments.push_back("--type");
            arguments.push_back(std::move(type));
        }
        programs.push_back(server->launch(arguments));
        ASSERT_TRUE(waitUntil([&] {
            return clipboard.changeCount() >= before + copies
                   && monitor->detector().observedChangeCount() == clipboard.changeCount();
        })) << "copies seen: "
            << clipboard.changeCount() - before;
    }

    void holdControl() { ASSERT_EQ(server->run({"xdotool", "keydown", "ctrl"}), 0); }

    // Runs a program to its end while the event loop keeps running, as it does while a
    // person types.
    static int runServing(const std::vector<std::string>& arguments)
    {
        return server->run(arguments, [] {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    void runClipboardManager(int delayMs = 5)
    {
        ASSERT_EQ(server->run({"xprop", "-root", "-remove", "CLIPBOARD_MANAGER_MANAGED"}), 0);
        programs.push_back(server->launch({CLIPBOARD_MANAGER_PROGRAM, "--delay-ms", std::to_string(delayMs)}));
        ASSERT_NO_FATAL_FAILURE(waitForTakeovers(0));
    }

    // Until the clipboard manager has taken the clipboard over `count` times (0: until it watches).
    static void waitForTakeovers(int count)
    {
        const std::string check = "xprop -root CLIPBOARD_MANAGER_MANAGED | grep -Eq '= [0-9]+$' && [ \"$(xprop -root "
                                  "CLIPBOARD_MANAGER_MANAGED | sed 's/.*= //')\" -ge "
                                  + std::to_string(count) + " ]";
        ASSERT_TRUE(waitUntil([&] { return server->run({"sh", "-c", check}) == 0; }))
            << "the clipboard manager's takeovers did not reach " << count;
    }

    static inline const std::chrono::milliseconds doubleCopyInterval{
        int(DoubleCopyConfiguration::standard().doubleCopyThreshold() * 1000)};
    static inline XvfbServer* server = nullptr;
    XcbConnection connection{server->display()};
    BootTimeClock clock;
    X11Clipboard clipboard{connection, clock};
    X11KeyboardState keyboard{connection, clock};
    X11DesktopApplications applications{connection, DesktopEntryIndex::fromEnvironment(clock)};
    std::unique_ptr<PasteboardDoubleCopyMonitor> monitor;
    std::vector<DoubleCopyEvent> triggers;
    std::vector<pid_t> programs;
    std::unique_ptr<BusyThreads> load;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Load, DoubleCopyEndToEndTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Busy" : "Quiet"; });

TEST_P(DoubleCopyEndToEndTest, TwoCopiesWithControlDownTriggerOnceWithTheCopiedText)
{
    ASSERT_NO_FATAL_FAILURE(holdControl());
    copy({"UTF8_STRING=https://example.com/a?b=c"}, 2, 150);

    ASSERT_NO_FATAL_FAILURE(expectOneTrigger());
    const auto* text = std::get_if<CopiedPasteboardPayload::Text>(&triggers[0].payload.value);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "https://example.com/a?b=c");
    EXPECT_EQ(CopiedContentClassifier::classify(text->text), CopiedContentType::link);
}

TEST_P(DoubleCopyEndToEndTest, ADoubleCopyMadeWhileTheMonitorIsHeldUpTriggersOnce)
{
    ASSERT_NO_FATAL_FAILURE(holdControl());
    const auto before = clipboard.changeCount();
    programs.push_back(server->launch({CLIPBOARD_OWNER_PROGRAM, "--copies", "2", "--gap-ms", "150", "--type",
                                       "UTF8_STRING=Copied while Orvane was busy"}));
    // Nothing runs here while both copies are made, so the first is asked for only once
    // the second has replaced it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    ASSERT_TRUE(waitUntil([&] {
        return clipboard.changeCount() == before + 2 && monitor->detector().observedChangeCount() == before + 2;
    })) << "copies seen: "
        << clipboard.changeCount() - before;
    settle();
    ASSERT_EQ(triggers.size(), 1U);
    EXPECT_EQ(triggers[0].payload,
              (CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"Copied while Orvane was busy"}}));
}

TEST_P(DoubleCopyEndToEndTest, ADoubleCopyWhoseSecondCopyIsHandedOverLateTriggersOnce)
{
    ASSERT_NO_FATAL_FAILURE(holdControl());
    const auto before = clipboard.changeCount();
    programs.push_back(server->launch(
        {CLIPBOARD_OWNER_PROGRAM, "--copies", "2", "--gap-ms", "150", "--type", "UTF8_STRING=Copied before a stall"}));
    ASSERT_TRUE(waitUntil([&] { return clipboard.changeCount() == before + 1; }));
    // Held up for 2 s (a long read under load, a heavy layout) while the second copy is made.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    ASSERT_TRUE(waitUntil([&] {
        return clipboard.changeCount() == before + 2 && monitor->detector().observedChangeCount() == before + 2;
    })) << "copies seen: "
        << clipboard.changeCount() - before;
    settle();
    ASSERT_EQ(triggers.size(), 1U);
    EXPECT_EQ(triggers[0].payload, (CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"Copied before a stall"}}));
    // The pair lies as far apart as the times the program gave for the two copies.
    const std::chrono::milliseconds ownersInterval(clipboard.inputTimes(before + 2)->copiedAt
                                                   - clipboard.inputTimes(before + 1)->copiedAt);
    EXPECT_EQ(*clipboard.announcementTime(before + 2) - *clipboard.announcementTime(before + 1), ownersInterval);
}

TEST_P(DoubleCopyEndToEndTest, TwoQuickControlCShortcutsTriggerOnce)
{
    // xdotool lets go of Control before the program takes the clipboard.
    const auto before = clipboard.changeCount();
    ASSERT_EQ(server->run({"xprop", "-root", "-remove", "CLIPBOARD_OWNER_READY"}), 0);
    programs.push_back(server->launch({CLIPBOARD_OWNER_PROGRAM, "--on-control-key", "--copies", "2", "--type",
                                       "UTF8_STRING=Copied with a quick shortcut"}));
    // Until the program has grabbed the keys.
    ASSERT_TRUE(waitUntil(
        [] {
            return server->run({"sh", "-c", "xprop -root CLIPBOARD_OWNER_READY | grep -q ="}) == 0;
        },
        10000));
    ASSERT_EQ(runServing({"xdotool", "key", "ctrl+c", "sleep", "0.15", "key", "ctrl+c"}), 0);

    ASSERT_TRUE(waitUntil([&] {
        return clipboard.changeCount() == before + 2 && monitor->detector().observedChangeCount() == before + 2;
    })) << "copies seen: "
        << clipboard.changeCount() - before;
    settle();
    ASSERT_EQ(triggers.size(), 1U);
    EXPECT_EQ(triggers[0].payload,
              (CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"Copied with a quick shortcut"}}));
}

TEST_P(DoubleCopyEndToEndTest, CopiesThatAreNotADoubleCopyNeverTrigger)
{
    struct Case {
        const char* name;
        std::vector<std::string> offered;
        int copies;
        int gapMs;
        bool control;
    };
    const std::vector<Case> cases{
        {"one copy", {"UTF8_STRING=Once"}, 1, 0, true},
        {"two copies further apart than the threshold", {"UTF8_STRING=Slowly"}, 2, 600, true},
        {"two copies without Control", {"UTF8_STRING=By a program"}, 2, 150, false},
        {"a password twice", {"UTF8_STRING=hunter2", "x-kde-passwordManagerHint=secret"}, 2, 150, true},
    };
    for (const auto& [name, offered, copies, gapMs, control] : cases) {
        SCOPED_TRACE(name);
        server->run({"xdotool", "keyup", "ctrl"});
        if (control) {
            ASSERT_NO_FATAL_FAILURE(holdControl());
        }
        copy(offered, copies, gapMs);
        settle();
        EXPECT_TRUE(triggers.empty());
    }
}

TEST_P(DoubleCopyEndToEndTest, AClipboardManagerTakingEachCopyNeitherTriggersNorHidesADoubleCopy)
{
    runClipboardManager();
    ASSERT_NO_FATAL_FAILURE(holdControl());

    copy({"UTF8_STRING=Hello"}, 1, 0);
    ASSERT_NO_FATAL_FAILURE(waitForTakeovers(1));
    settle();
    EXPECT_TRUE(triggers.empty());

    copy({"UTF8_STRING=Hello again"}, 2, 200);
    EXPECT_NO_FATAL_FAILURE(expectOneTrigger());
}

TEST_P(DoubleCopyEndToEndTest, CopiedFilesTriggerWithTheirURLs)
{
    ASSERT_NO_FATAL_FAILURE(holdControl());
    copy({"text/uri-list=file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n", "UTF8_STRING=/tmp/a.txt"}, 2, 150);

    ASSERT_NO_FATAL_FAILURE(expectOneTrigger());
    EXPECT_EQ(
        triggers[0].payload,
        (CopiedPasteboardPayload{CopiedPasteboardPayload::FileURLs{{"file:///tmp/a.txt", "file:///tmp/b%20c.txt"}}}));
}

TEST_P(DoubleCopyEndToEndTest, AClipboardManagerSlowerThanATenthOfASecondNeverMakesOneCopyTrigger)
{
    for (const int delayMs : {150, 250}) {
        SCOPED_TRACE(delayMs);
        runClipboardManager(delayMs);
        ASSERT_NO_FATAL_FAILURE(holdControl());
        copy({"UTF8_STRING=Kept by a slow manager " + std::to_string(delayMs)}, 1, 0);
        // The manager takes the copy over after its delay.
        ASSERT_NO_FATAL_FAILURE(waitForTakeovers(1));
        settle();
        EXPECT_TRUE(triggers.empty());

        copy({"UTF8_STRING=Twice with a slow manager " + std::to_string(delayMs)}, 2, 150);
        ASSERT_TRUE(waitUntil([&] { return !triggers.empty(); }));
        // Its takeovers of the pair come within its delay of each copy, and trigger nothing more.
        settle(std::chrono::milliseconds(delayMs));
        EXPECT_EQ(triggers.size(), 1U);
        triggers.clear();
        for (const auto process : programs) {
            server->stop(process);
        }
        programs.clear();
    }
}

TEST_P(DoubleCopyEndToEndTest, AnOwnerAnsweringSlowlyHoldsUpNoLaterDoubleCopy)
{
    ASSERT_NO_FATAL_FAILURE(holdControl());
    const auto before = clipboard.changeCount();
    // Twenty bytes, one every 400 ms.
    programs.push_back(
        server->launch({CLIPBOARD_OWNER_PROGRAM, "--trickle-ms", "400", "--type", "UTF8_STRING=twenty bytes, slowly"}));
    ASSERT_TRUE(waitUntil([&] { return clipboard.changeCount() == before + 1; }));
    // The next copy comes later than the clipboard's 300 ms window in which another owner may be
    // a clipboard manager taking this copy over.
    waitUntil([] { return false; }, 500);

    copy({"UTF8_STRING=Quick after a slow one"}, 2, 150);
    ASSERT_NO_FATAL_FAILURE(expectOneTrigger());
    EXPECT_EQ(triggers[0].payload, (CopiedPasteboardPayload{CopiedPasteboardPayload::Text{"Quick after a slow one"}}));
}

TEST_P(DoubleCopyEndToEndTest, ARealEditorsDoubleCopyTriggersOnceWithItsTextAndItsDesktopEntry)
{
    const std::string config = testing::TempDir() + "orvane-featherpad-" + std::to_string(::getpid());
    programs.push_back(
        server->launch({"env", "XDG_CONFIG_HOME=" + config, "QT_QPA_PLATFORM=xcb", "featherpad", "--standalone"}));
    ASSERT_TRUE(waitUntil(
        [&] {
            return server->run({"xdotool", "search", "--onlyvisible", "--class", "featherpad"}) == 0;
        },
        20000));
    // Focus goes to the new window through the window manager.
    ASSERT_EQ(
        server->run({"sh", "-c",
                     "xdotool windowactivate --sync $(xdotool search --onlyvisible --class featherpad | head -n1)"}),
        0);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases{
        // Control held while C is pressed twice, 150 ms apart.
        {"Control held",
         "A sentence typed into a real editor, then copied twice.",
         {"xdotool", "keydown", "ctrl", "key", "c", "sleep", "0.15", "key", "c", "keyup", "ctrl"}},
        // Control let go at once each time, before the editor takes the clipboard.
        {"two quick shortcuts",
         "Another sentence, copied with two quick shortcuts.",
         {"xdotool", "key", "ctrl+c", "sleep", "0.15", "key", "ctrl+c"}},
    };
    for (const auto& [name, text, keys] : cases) {
        SCOPED_TRACE(name);
        triggers.clear();
        // Typing replaces the selected text of the case before.
        ASSERT_EQ(server->run({"xdotool", "type", "--delay", "5", text}), 0);
        ASSERT_EQ(server->run({"xdotool", "key", "ctrl+a"}), 0);
        // The editor takes the keys in the order they come: the copies copy what Control+A selected.
        const auto before = clipboard.changeCount();
        // The monitor reads each copy as it comes.
        ASSERT_EQ(runServing(keys), 0);

        ASSERT_TRUE(waitUntil([&] { return !triggers.empty(); }, 10000))
            << "copies seen: " << clipboard.changeCount() - before;
        settle();
        ASSERT_EQ(triggers.size(), 1U);
        EXPECT_EQ(triggers[0].payload, (CopiedPasteboardPayload{CopiedPasteboardPayload::Text{text}}));
        ASSERT_TRUE(triggers[0].sourceApplication);
        EXPECT_EQ(triggers[0].sourceApplication->bundleIdentifier, std::optional<std::string>("featherpad"));
        EXPECT_EQ(triggers[0].sourceApplication->localizedName, std::optional<std::string>("FeatherPad"));
    }
}
