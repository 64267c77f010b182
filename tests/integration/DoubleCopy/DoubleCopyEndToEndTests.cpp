#include "XvfbServer.h"

#include "DoubleCopyKit/CopiedContentClassifier.h"
#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"
#include "linux/BootTimeClock.h"
#include "linux/ChangeDrivenTimer.h"
#include "linux/DesktopEntryIndex.h"
#include "linux/X11Clipboard.h"
#include "linux/X11DesktopApplications.h"
#include "linux/X11KeyboardState.h"
#include "linux/XcbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A double copy on a real X server: the keyboard through xdotool, the copying
// application and the clipboard manager as our own programs, and the monitor on the
// production adapters, polling every 50 ms with a 0.3 s threshold.
class DoubleCopyEndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    DoubleCopyEndToEndTest()
    {
        monitor = std::make_unique<PasteboardDoubleCopyMonitor>(
            DoubleCopyConfiguration::standard(),
            PasteboardDoubleCopyMonitor::Ports{.pasteboard = clipboard,
                                               .keyboard = keyboard,
                                               .applications = applications,
                                               .clock = clock,
                                               .makeTimer =
                                                   [this] {
                                                       return std::make_unique<ChangeDrivenTimer>(
                                                           clock, clipboard.publishedChangeCount);
                                                   }},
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
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Runs the event loop until `condition` holds or `timeoutMs` passes.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!condition()) {
            if (elapsed.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    // Copies with our owner program, as an application does, and waits until the
    // monitor has observed every copy.
    void copy(std::vector<std::string> offered, int copies, int gapMs)
    {
        const auto before = clipboard.changeCount();
        std::vector<std::string> arguments{CLIPBOARD_OWNER_PROGRAM, "--copies", std::to_string(copies), "--gap-ms",
                                           std::to_string(gapMs)};
        for (auto& type : offered) {
            arguments.push_back("--type");
            arguments.push_back(std::move(type));
        }
        programs.push_back(server->launch(arguments));
        ASSERT_TRUE(waitUntil([&] {
            return clipboard.changeCount() >= before + copies
                && monitor->detector().observedChangeCount() == clipboard.changeCount();
        })) << "copies seen: " << clipboard.changeCount() - before;
        // Lets a trigger that is due arrive.
        waitUntil([] { return false; }, 150);
    }

    void holdControl() { ASSERT_EQ(server->run({"xdotool", "keydown", "ctrl"}), 0); }

    void runClipboardManager()
    {
        programs.push_back(server->launch({CLIPBOARD_MANAGER_PROGRAM}));
        // The manager announces nothing: give it time to watch the clipboard.
        waitUntil([] { return false; }, 300);
    }

    static inline XvfbServer* server = nullptr;
    XcbConnection connection{server->display()};
    BootTimeClock clock;
    X11Clipboard clipboard{connection, clock};
    X11KeyboardState keyboard{connection, clock};
    X11DesktopApplications applications{connection, DesktopEntryIndex::fromEnvironment(clock)};
    std::unique_ptr<PasteboardDoubleCopyMonitor> monitor;
    std::vector<DoubleCopyEvent> triggers;
    std::vector<pid_t> programs;
};

} // namespace

TEST_F(DoubleCopyEndToEndTest, TwoCopiesWithControlDownTriggerOnceWithTheCopiedText)
{
    holdControl();
    copy({"UTF8_STRING=https://example.com/a?b=c"}, 2, 150);

    ASSERT_EQ(triggers.size(), 1U);
    const auto* text = std::get_if<CopiedPasteboardPayload::Text>(&triggers[0].payload.value);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "https://example.com/a?b=c");
    EXPECT_EQ(CopiedContentClassifier::classify(text->text), CopiedContentType::link);
}

TEST_F(DoubleCopyEndToEndTest, CopiesThatAreNotADoubleCopyNeverTrigger)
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
            holdControl();
        }
        copy(offered, copies, gapMs);
        EXPECT_TRUE(triggers.empty());
    }
}

TEST_F(DoubleCopyEndToEndTest, AClipboardManagerTakingEachCopyNeitherTriggersNorHidesADoubleCopy)
{
    runClipboardManager();
    holdControl();

    copy({"UTF8_STRING=Hello"}, 1, 0);
    EXPECT_TRUE(triggers.empty());

    waitUntil([] { return false; }, 500);
    copy({"UTF8_STRING=Hello again"}, 2, 200);
    EXPECT_EQ(triggers.size(), 1U);
}

TEST_F(DoubleCopyEndToEndTest, CopiedFilesTriggerWithTheirURLs)
{
    holdControl();
    copy({"text/uri-list=file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n", "UTF8_STRING=/tmp/a.txt"}, 2, 150);

    ASSERT_EQ(triggers.size(), 1U);
    EXPECT_EQ(triggers[0].payload,
              (CopiedPasteboardPayload{CopiedPasteboardPayload::FileURLs{{"file:///tmp/a.txt", "file:///tmp/b%20c.txt"}}}));
}
