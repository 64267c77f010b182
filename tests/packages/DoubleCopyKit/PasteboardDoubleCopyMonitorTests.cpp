#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"

#include "fake/FakeDesktopApplications.h"
#include "fake/FakeKeyboardState.h"
#include "fake/FakePasteboard.h"
#include "fake/ManualClock.h"
#include "fake/ManualRepeatingTimer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Payload = CopiedPasteboardPayload;
using Result = DoubleCopyDetectionResult;

class PasteboardDoubleCopyMonitorTest : public testing::Test {
protected:
    PasteboardDoubleCopyMonitorTest()
    {
        applications.active = DesktopApplications::Application{"org.kde.kate", "Kate"};
    }

    std::unique_ptr<PasteboardDoubleCopyMonitor> makeMonitor(bool withDiagnostics = false, bool capturesRaw = false,
                                                             double threshold = 0.3)
    {
        PasteboardDoubleCopyMonitor::DiagnosticHandler onDiagnostic;
        if (withDiagnostics) {
            onDiagnostic = [this](const DoubleCopyDiagnosticEvent& event) {
                diagnostics.push_back(event);
                order.push_back("diagnostic");
            };
        }
        return std::make_unique<PasteboardDoubleCopyMonitor>(
            DoubleCopyConfiguration(threshold, 0.05),
            PasteboardDoubleCopyMonitor::Ports{.pasteboard = pasteboard,
                                               .keyboard = keyboard,
                                               .applications = applications,
                                               .clock = clock,
                                               .makeTimer =
                                                   [this] {
                                                       auto timer = std::make_unique<ManualRepeatingTimer>();
                                                       timers.push_back(timer.get());
                                                       return timer;
                                                   }},
            capturesRaw, onDiagnostic, [this](const DoubleCopyEvent& event) {
                triggers.push_back(event);
                order.push_back("trigger");
            });
    }

    ManualRepeatingTimer& pollTimer() { return *timers.at(0); }

    // A copy of `text` after `after`, announced at once and seen at the next poll tick.
    void copy(std::string text, Clock::Duration after = 0ms, FakePasteboard::Contents extra = {})
    {
        publish(std::move(text), after, std::move(extra));
        pollTimer().tick();
    }

    void publish(std::string text, Clock::Duration after = 0ms, FakePasteboard::Contents extra = {})
    {
        clock.advance(after);
        FakePasteboard::Contents contents{{"UTF8_STRING", std::move(text)}};
        contents.insert(contents.end(), extra.begin(), extra.end());
        pasteboard.publish(contents, clock.now());
    }

    std::vector<DoubleCopyDetectorDiagnostic> observations() const
    {
        std::vector<DoubleCopyDetectorDiagnostic> observed;
        for (const auto& event : diagnostics) {
            if (const auto* observation = std::get_if<DoubleCopyDetectorDiagnostic>(&event.value)) {
                observed.push_back(*observation);
            }
        }
        return observed;
    }

    Result lastDetection() const { return std::get<DoubleCopyDetectorDiagnostic>(diagnostics.back().value).detection; }

    FakePasteboard pasteboard;
    FakeKeyboardState keyboard;
    FakeDesktopApplications applications;
    ManualClock clock;
    std::vector<ManualRepeatingTimer*> timers;
    std::vector<DoubleCopyEvent> triggers;
    std::vector<DoubleCopyDiagnosticEvent> diagnostics;
    std::vector<std::string> order;
};

TEST_F(PasteboardDoubleCopyMonitorTest, TwoCopiesWithinTheThresholdTriggerOnceWithPayloadAndSource)
{
    auto monitor = makeMonitor();
    monitor->start();

    copy("Hello");
    copy("Hello", 200ms);
    copy("Hello", 100ms);

    ASSERT_EQ(triggers.size(), 1U);
    EXPECT_EQ(triggers[0].payload, Payload{Payload::Text{"Hello"}});
    EXPECT_EQ(triggers[0].sourceApplication,
              (CopySourceApplication{"org.kde.kate", "Kate", CopySourceApplication::Resolution::inferredFrontmost}));
}

TEST_F(PasteboardDoubleCopyMonitorTest, ASecondCopyThatDoesNotPairNeverTriggers)
{
    struct Case {
        const char* name;
        Clock::Duration gap;
        bool controlDown;
        FakePasteboard::Contents extra;
        std::size_t resultIndex;
        bool pending;
    };
    const std::vector<Case> cases{
        {"too far apart", 400ms, true, {}, Result{Result::Rearmed{}}.value.index(), true},
        {"made by a program", 100ms, false, {}, Result{Result::IgnoredInput{}}.value.index(), false},
        // Its text is never read, so it has no payload.
        {"marked secret by a password manager",
         100ms,
         true,
         {{"x-kde-passwordManagerHint", "secret"}},
         Result{Result::Ignored{}}.value.index(),
         false},
    };
    for (const auto& [name, gap, controlDown, extra, resultIndex, pending] : cases) {
        SCOPED_TRACE(name);
        timers.clear();
        auto monitor = makeMonitor(true);
        monitor->start();
        copy("Hello");
        if (!controlDown) {
            keyboard.evidence = DoubleCopyInputEvidence{};
        }
        copy("Hello", gap, extra);
        EXPECT_TRUE(triggers.empty());
        EXPECT_EQ(lastDetection().value.index(), resultIndex);
        EXPECT_EQ(monitor->detector().pendingSample().has_value(), pending);
        keyboard.evidence = FakeKeyboardState::controlDown();
    }
}

TEST_F(PasteboardDoubleCopyMonitorTest, AMarkedCopyIsConcealedWhateverItsMarkerSaysAndNothingOfItIsAsked)
{
    struct Case {
        const char* name;
        FakePasteboard::Contents marker;
        // The clipboard concealed it as a secret's re-offer.
        bool concealedByTheClipboard;
    };
    const std::vector<Case> cases{
        {"secret", {{"x-kde-passwordManagerHint", "secret"}}, false},
        {"as echo writes it", {{"x-kde-passwordManagerHint", "secret\n"}}, false},
        {"a value that says nothing", {{"x-kde-passwordManagerHint", "a"}}, false},
        {"a value that shows no secret", {{"x-kde-passwordManagerHint", "none"}}, false},
        {"a megabyte", {{"x-kde-passwordManagerHint", std::string(1 << 20, 's')}}, false},
        {"no marker, concealed by the clipboard", {}, true},
    };
    for (const auto& [name, marker, concealedByTheClipboard] : cases) {
        SCOPED_TRACE(name);
        timers.clear();
        pasteboard.askedTypes.clear();
        auto monitor = makeMonitor();
        monitor->start();
        for (int copies = 0; copies < 2; ++copies) {
            if (concealedByTheClipboard) {
                pasteboard.concealedChangeCounts.insert(pasteboard.changeCount() + 1);
            }
            copy("hunter2", 100ms, marker);
        }
        EXPECT_TRUE(triggers.empty());
        EXPECT_TRUE(pasteboard.askedTypes.empty()) << "asked for " << pasteboard.askedTypes.front().second;
    }
}

// Under Wayland: no owners are named, and only the session's input activity tells of the keys.
class PasteboardDoubleCopyMonitorOnWaylandTest : public PasteboardDoubleCopyMonitorTest {
protected:
    PasteboardDoubleCopyMonitorOnWaylandTest()
    {
        pasteboard.ownersNamed = false;
        keyboard.evidence = FakeKeyboardState::recentActivity();
        keyboard.activityStandsForKeys = true;
    }

    // Publishes `text` after `after`, ticking meanwhile, and ticks once.
    void write(std::string text, Clock::Duration after, FakePasteboard::Contents extra = {})
    {
        wait(after);
        publish(std::move(text), 0ms, std::move(extra));
        pollTimer().tick();
    }
    // Lets time pass with a tick at least every 50 ms, as the poll timer's.
    void wait(Clock::Duration duration)
    {
        while (duration > Clock::Duration()) {
            const auto step = std::min<Clock::Duration>(duration, 50ms);
            clock.advance(step);
            duration -= step;
            pollTimer().tick();
        }
    }
};

// A clipboard manager that sets each copy again (clipman does, 5-17 ms later, and only when it
// does not hold the text yet, without its trailing newline) makes the copy and its re-offer one
// publication of the copy's text.
TEST_F(PasteboardDoubleCopyMonitorOnWaylandTest, AManagersReOfferIsPartOfTheCopyItOffersAgain)
{
    struct Case {
        const char* reOffered;
        bool first;
        bool second;
    };
    for (const auto& [reOffered, first, second] :
         {Case{"after both copies", true, true}, Case{"after neither", false, false},
          Case{"after the first only", true, false}, Case{"after the second only", false, true}}) {
        SCOPED_TRACE(reOffered);
        timers.clear();
        triggers.clear();
        diagnostics.clear();
        auto monitor = makeMonitor(true);
        monitor->start();
        wait(1s);
        const auto before = pasteboard.changeCount();
        write("Hello\n", 0ms);
        if (first) {
            write("Hello", 10ms);
        }
        wait(100ms);
        EXPECT_EQ(lastDetection(), Result{Result::Armed{}});
        EXPECT_EQ(monitor->detector().pendingSample()->mutationClass, PasteboardPublicationMutationClass::single);
        EXPECT_EQ(pasteboard.releasedThrough, before + (first ? 2 : 1));

        write("Hello\n", 50ms);
        if (second) {
            write("Hello", 10ms);
        }
        wait(60ms);
        ASSERT_EQ(triggers.size(), 1U);
        EXPECT_EQ(triggers[0].payload, Payload{Payload::Text{"Hello\n"}});
    }

    // A single copy, offered again, stays one copy; a fold of different texts stays composite.
    timers.clear();
    triggers.clear();
    auto monitor = makeMonitor(true);
    monitor->start();
    wait(1s);
    write("Once\n", 0ms);
    write("Once", 10ms);
    wait(1s);
    EXPECT_TRUE(triggers.empty());
    write("Hello", 0ms);
    write("Hello, world", 10ms);
    wait(100ms);
    EXPECT_EQ(monitor->detector().pendingSample()->mutationClass, PasteboardPublicationMutationClass::composite);
    write("Hello, world", 100ms);
    wait(100ms);
    EXPECT_TRUE(triggers.empty());

    // A copy that a manager sets again is concealed when the person's copy was marked.
    wait(6s);
    write("hunter2", 0ms, {{"x-kde-passwordManagerHint", "secret"}});
    write("hunter2", 10ms);
    wait(100ms);
    write("hunter2", 200ms, {{"x-kde-passwordManagerHint", "secret"}});
    write("hunter2", 10ms);
    wait(400ms);
    EXPECT_TRUE(triggers.empty());
}

// A manager sets a copy again as a program of its own, with types of its own, as late as a busy
// machine makes it (clipman: up to a second): that is part of the copy, before or after the person's
// next copy; the same program copying the same text again is the person's next copy.
TEST_F(PasteboardDoubleCopyMonitorOnWaylandTest, AManagersLateReOfferIsNoCopyOfItsOwn)
{
    const FakePasteboard::Contents managersTypes{{"TEXT", "Late"}, {"STRING", "Late"}};
    struct Case {
        const char* name;
        // Gaps before the person's copies (true) and the manager's re-offers (false).
        std::vector<std::pair<std::chrono::milliseconds, bool>> publications;
        std::size_t triggers;
    };
    const Case cases[] = {
        {"a single copy, re-offered 200 and 450 ms later", {{0ms, true}, {200ms, false}, {250ms, false}}, 0},
        {"a double copy, re-offered between", {{0ms, true}, {120ms, false}, {100ms, true}}, 1},
        {"a double copy, re-offered after", {{0ms, true}, {200ms, true}, {150ms, false}}, 1},
        {"a double copy, re-offered just before the second, folded with it",
         {{0ms, true}, {150ms, false}, {20ms, true}},
         1},
        {"a double copy, re-offered just after each", {{0ms, true}, {10ms, false}, {200ms, true}, {10ms, false}}, 1},
    };
    for (const auto& [name, publications, expected] : cases) {
        SCOPED_TRACE(name);
        timers.clear();
        triggers.clear();
        auto monitor = makeMonitor(false, false, 0.3);
        monitor->start();
        wait(1s);
        for (const auto& [gap, persons] : publications) {
            write("Late", gap, persons ? FakePasteboard::Contents{} : managersTypes);
        }
        wait(1s);
        EXPECT_EQ(triggers.size(), expected);
    }
}

TEST_F(PasteboardDoubleCopyMonitorOnWaylandTest, ADoubleCopyTriggersAtOnceAndAThirdCopyAddsNothing)
{
    auto monitor = makeMonitor();
    monitor->start();
    wait(1s);
    write("Thrice", 0ms);
    write("Thrice", 150ms);
    // Once the second copy is a polling interval old: nothing waits for the clipboard to stay quiet.
    wait(50ms);
    EXPECT_EQ(triggers.size(), 1U);
    write("Thrice", 100ms);
    wait(400ms);
    EXPECT_EQ(triggers.size(), 1U);
}

// A busy application making its next copy before it answered for the last may never answer
// for it: that copy is read from the next, whether they fold or not.
TEST_F(PasteboardDoubleCopyMonitorOnWaylandTest, ACopyItsOwnerNeverAnsweredForIsReadFromTheNext)
{
    for (const bool folded : {false, true}) {
        SCOPED_TRACE(folded ? "folded with the next" : "apart from the next");
        timers.clear();
        triggers.clear();
        auto monitor = makeMonitor();
        monitor->start();
        wait(1s);
        write("Thrice", 0ms);
        wait(100ms);
        pasteboard.unansweredChangeCounts.insert(pasteboard.changeCount() + 1);
        if (folded) {
            write("Thrice", 0ms);
            write("Thrice", 20ms);
        } else {
            // The answer is known only once the next copy came.
            pasteboard.gate = Wakeup::make();
            write("Thrice", 0ms);
            wait(60ms);
            write("Thrice", 40ms);
            pasteboard.gate->resume();
            pasteboard.gate.reset();
            for (int turn = 0; turn < 10; ++turn) {
                QCoreApplication::processEvents();
            }
        }
        wait(400ms);
        ASSERT_EQ(triggers.size(), 1U);
        EXPECT_EQ(triggers[0].payload, Payload{Payload::Text{"Thrice"}});
    }
}

// A copy its owner never answered for, offered as the next one was, is the same application
// copying again: a person's Ctrl+C twice, whose first a busy application replaced before it
// answered, is a double copy, whether the silence or the next copy is known first. Offered
// otherwise, the next is another program setting it again (a clipboard manager's re-offer,
// without the trailing newline): one copy.
TEST_F(PasteboardDoubleCopyMonitorOnWaylandTest, AnUnansweredCopyIsTheSameApplicationsEarlierCopyOnlyWhenOfferedAlike)
{
    struct Case {
        const char* name;
        std::string nextText;
        FakePasteboard::Contents nextExtraTypes;
        // Whether the owner's silence is known only once the next copy is announced; otherwise
        // it is known first, as when a busy compositor announces the next copy late.
        bool silenceKnownWithTheNext;
        // As where a Wayland compositor hands its clipboard to X windows.
        bool ownersNamed;
        std::size_t triggers;
    };
    const std::vector<Case> cases{
        {"a person's Ctrl+C twice", "Twice\n", {}, true, false, 1},
        {"a person's Ctrl+C twice, announced late", "Twice\n", {}, false, false, 1},
        {"a person's Ctrl+C twice, its owners named", "Twice\n", {}, false, true, 1},
        {"a clipboard manager's re-offer", "Twice", {{"text/plain", "Twice"}}, true, false, 0},
        {"a clipboard manager's re-offer, announced late", "Twice", {{"text/plain", "Twice"}}, false, false, 0},
    };
    for (const auto& [name, nextText, nextExtraTypes, silenceKnownWithTheNext, ownersNamed, expected] : cases) {
        SCOPED_TRACE(name);
        timers.clear();
        triggers.clear();
        pasteboard.ownersNamed = ownersNamed;
        auto monitor = makeMonitor();
        monitor->start();
        wait(1s);
        pasteboard.unansweredChangeCounts.insert(pasteboard.changeCount() + 1);
        if (silenceKnownWithTheNext) {
            pasteboard.gate = Wakeup::make();
        }
        write("Twice\n", 0ms);
        write(nextText, 200ms, nextExtraTypes);
        if (silenceKnownWithTheNext) {
            pasteboard.gate->resume();
            pasteboard.gate.reset();
        }
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
        }
        wait(400ms);
        EXPECT_EQ(triggers.size(), expected);
        if (!triggers.empty()) {
            EXPECT_EQ(triggers[0].payload, Payload{Payload::Text{"Twice\n"}});
        }
    }
}

TEST_F(PasteboardDoubleCopyMonitorOnWaylandTest, ProgramsWritingWhileThePersonWorksCauseNothingOrLittle)
{
    struct Case {
        const char* name;
        // Time between the writes of a pair, and from one pair to the next.
        Clock::Duration withinPair;
        Clock::Duration betweenPairs;
        std::size_t pairs;
        std::size_t requests;
        // X on GNOME: nothing is folded.
        bool ownersNamed = false;
    };
    const std::vector<Case> cases{
        // Each pair folds into one copy, and no two copies in a row share their text.
        {"pairs every 20 ms, back to back", 10ms, 10ms, 1000, 0},
        // Two writes sooner than the polling interval are never two presses of the shortcut.
        {"pairs every 20 ms, back to back, owners named", 10ms, 10ms, 1000, 0, true},
        // The first pair after a quiet clipboard passes for a double copy; then none.
        {"pairs 150 ms apart, back to back", 150ms, 150ms, 60, 1},
        // The first pair after a quiet clipboard passes for a double copy; then one in 5 s.
        {"a pair every 2 s", 150ms, 1850ms, 10, 4},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        timers.clear();
        triggers.clear();
        pasteboard.ownersNamed = testCase.ownersNamed;
        auto monitor = makeMonitor();
        monitor->start();
        wait(1s);
        for (std::size_t pair = 0; pair < testCase.pairs; ++pair) {
            const auto text = "Program text " + std::to_string(pair);
            write(text, pair == 0 ? 0ms : testCase.betweenPairs);
            write(text, testCase.withinPair);
        }
        wait(400ms);
        EXPECT_EQ(triggers.size(), testCase.requests);
    }
}

TEST_F(PasteboardDoubleCopyMonitorOnWaylandTest, APersonsDoubleCopyCountsAfterAProgramsWriteAndAfterAnotherDoubleCopy)
{
    auto monitor = makeMonitor();
    monitor->start();
    wait(1s);
    write("A program's text", 0ms);
    write("A person's text", 1s);
    write("A person's text", 300ms);
    wait(400ms);
    EXPECT_EQ(triggers.size(), 1U);

    // Within the pause after it, a double copy does nothing; 6 s later it counts.
    write("Another text", 2s);
    write("Another text", 300ms);
    wait(400ms);
    EXPECT_EQ(triggers.size(), 1U);
    write("A third text", 6s);
    write("A third text", 300ms);
    wait(400ms);
    EXPECT_EQ(triggers.size(), 2U);

    // Where the keys are seen, nothing holds four copies back from triggering twice.
    keyboard.evidence = FakeKeyboardState::controlDown();
    for (int copy = 0; copy < 4; ++copy) {
        write("Seen keys", copy == 0 ? 1s : 100ms);
    }
    wait(100ms);
    EXPECT_EQ(triggers.size(), 4U);
}

TEST_F(PasteboardDoubleCopyMonitorTest, ACopyTooLargeToReadTriggersMarkedTooLarge)
{
    auto monitor = makeMonitor();
    monitor->start();
    pasteboard.tooLargeTypes = {"image/png", "UTF8_STRING"};
    for (const std::string type : {"image/png", "UTF8_STRING"}) {
        SCOPED_TRACE(type);
        triggers.clear();
        clock.advance(1s);
        for (int copy = 0; copy < 2; ++copy) {
            clock.advance(100ms);
            pasteboard.publish({{type, ""}}, clock.now());
            pollTimer().tick();
        }
        ASSERT_EQ(triggers.size(), 1U);
        const Payload expected =
            type == "image/png"
                ? Payload{Payload::ImageData{.bytes = "", .typeIdentifier = "image/png", .tooLarge = true}}
                : Payload{Payload::Text{.text = "", .tooLarge = true}};
        EXPECT_EQ(triggers[0].payload, expected);
    }
}

TEST_F(PasteboardDoubleCopyMonitorTest, OnlyTicksAfterAChangeReadTheClipboard)
{
    auto monitor = makeMonitor();
    monitor->start();
    pollTimer().tick();
    pollTimer().tick();
    EXPECT_EQ(pasteboard.reads, 0);
    EXPECT_EQ(keyboard.captures, 0);
}

TEST_F(PasteboardDoubleCopyMonitorTest, EveryPublicationReachesTheDetectorInOrderAtTheTimeItWasAnnounced)
{
    auto monitor = makeMonitor(true);
    monitor->start();
    clock.advance(5s);
    // Both copies come before the tick, which comes late: the interval is the copies' own.
    publish("Hello");
    publish("Hello", 150ms);
    clock.advance(400ms);
    pollTimer().tick();

    const auto observed = observations();
    ASSERT_EQ(observed.size(), 2U);
    EXPECT_EQ(observed[0].changeCount, 1);
    EXPECT_EQ(observed[0].detection, Result{Result::Armed{}});
    EXPECT_DOUBLE_EQ(observed[0].uptime, 5.0);
    EXPECT_EQ(observed[1].previousChangeCount, 1);
    EXPECT_EQ(observed[1].changeCount, 2);
    ASSERT_TRUE(observed[1].detection.isTrigger());
    EXPECT_NEAR(*observed[1].detection.interval(), 0.15, 1e-9);
    EXPECT_EQ(triggers.size(), 1U);
}

TEST_F(PasteboardDoubleCopyMonitorTest, APublicationReplacedBeforeItCouldBeReadIsNotObserved)
{
    auto monitor = makeMonitor(true);
    monitor->start();
    copy("Hello");
    pasteboard.publishUnreadable(clock.now() + 50ms);
    publish("Hello", 100ms);
    pollTimer().tick();

    const auto observed = observations();
    ASSERT_EQ(observed.size(), 2U);
    EXPECT_EQ(observed[1].previousChangeCount, 1);
    EXPECT_EQ(observed[1].changeCount, 3);
    // The gap makes the second copy composite, which never pairs with a single one.
    EXPECT_EQ(observed[1].detection.value.index(), Result{Result::Suppressed{}}.value.index());

    // The newest publication is observed even when nothing of it could be read.
    pasteboard.publishUnreadable(clock.now());
    pollTimer().tick();
    EXPECT_EQ(observations().back().detection, Result{Result::Ignored{}});
}

TEST_F(PasteboardDoubleCopyMonitorTest, ControlSeenWhenTheChangeWasAnnouncedCounts)
{
    auto monitor = makeMonitor(true);
    monitor->start();
    for (int copy = 0; copy < 2; ++copy) {
        keyboard.evidence = FakeKeyboardState::controlDown();
        publish("Hello", 100ms);
        // Released before the tick.
        keyboard.evidence = DoubleCopyInputEvidence{};
        pollTimer().tick();
    }
    EXPECT_EQ(triggers.size(), 1U);
    EXPECT_TRUE(observations().back().inputEvidence.indicatesCopyShortcut());

    // Down at neither moment: a program's copy.
    publish("Hello", 100ms);
    pollTimer().tick();
    EXPECT_EQ(observations().back().detection, Result{Result::IgnoredInput{}});
}

TEST_F(PasteboardDoubleCopyMonitorTest, ReadsNeverOverlapAndPublicationsDuringAReadFollowInOrder)
{
    auto monitor = makeMonitor(true);
    monitor->start();
    pasteboard.gate = Wakeup::make();
    copy("First");
    const int readsStarted = pasteboard.reads;
    pollTimer().tick();
    EXPECT_EQ(pasteboard.reads, readsStarted);

    publish("Second", 100ms);
    pasteboard.gate->resume();
    pasteboard.gate.reset();
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents();
    }
    const auto observed = observations();
    ASSERT_EQ(observed.size(), 2U);
    EXPECT_EQ(observed[0].snapshot.payload, CopiedPasteboardPayloadSummary(Payload{Payload::Text{"First"}}));
    EXPECT_EQ(observed[1].snapshot.payload, CopiedPasteboardPayloadSummary(Payload{Payload::Text{"Second"}}));
    EXPECT_EQ(monitor->detector().observedChangeCount(), 2);
}

TEST_F(PasteboardDoubleCopyMonitorTest, TheClipboardLearnsTheThresholdAndWhatToReadAtOnce)
{
    auto monitor = makeMonitor(false, false, 0.3);
    EXPECT_EQ(pasteboard.doubleCopyThreshold, 0.3);
    monitor->updateConfiguration(DoubleCopyConfiguration(0.7, 0.05));
    EXPECT_EQ(pasteboard.doubleCopyThreshold, 0.7);

    ASSERT_TRUE(pasteboard.typesReadOnAnnouncement);
    EXPECT_EQ(pasteboard.typesReadOnAnnouncement({"TARGETS", "text/html", "STRING", "UTF8_STRING", "image/bmp",
                                                  "image/png", "text/uri-list", "x-kde-passwordManagerHint"}),
              (std::vector<std::string>{"text/uri-list", "image/png", "UTF8_STRING"}));
}

TEST_F(PasteboardDoubleCopyMonitorTest, EveryObservationIsReportedBeforeTheTrigger)
{
    auto monitor = makeMonitor(true);
    monitor->start();
    clock.advance(5s);
    copy("Hello");
    copy("Hello", 150ms);

    EXPECT_EQ(order, (std::vector<std::string>{"diagnostic", "diagnostic", "trigger"}));
    const auto& second = std::get<DoubleCopyDetectorDiagnostic>(diagnostics[1].value);
    EXPECT_DOUBLE_EQ(second.uptime, 5.15);
    EXPECT_EQ(second.previousChangeCount, 1);
    EXPECT_EQ(second.changeCount, 2);
    EXPECT_EQ(second.inputEvidence, FakeKeyboardState::controlDown());
    EXPECT_EQ(second.snapshot.typeIdentifiers, std::vector<std::string>{"UTF8_STRING"});
    ASSERT_TRUE(second.detection.interval());
    EXPECT_NEAR(*second.detection.interval(), 0.15, 1e-9);
    EXPECT_TRUE(keyboard.followsKeyEvents);
}

TEST_F(PasteboardDoubleCopyMonitorTest, ConfigurationChangesKeepWhatTheyCan)
{
    auto monitor = makeMonitor();
    monitor->updateConfiguration(DoubleCopyConfiguration(0.3, 0.1));
    EXPECT_TRUE(timers.empty());

    monitor->start();
    monitor->start();
    ASSERT_EQ(timers.size(), 1U);
    EXPECT_EQ(pollTimer().interval, 0.1);

    copy("Hello");
    monitor->updateConfiguration(DoubleCopyConfiguration(0.3, 0.1));
    monitor->updateConfiguration(DoubleCopyConfiguration(0.8, 0.1));
    EXPECT_EQ(timers.size(), 1U);
    EXPECT_TRUE(pollTimer().isRunning());
    // The pending copy is judged against the new threshold.
    copy("Hello", 600ms);
    EXPECT_EQ(triggers.size(), 1U);

    monitor->updateConfiguration(DoubleCopyConfiguration(0.8, 0.05));
    ASSERT_EQ(timers.size(), 2U);
    EXPECT_EQ(timers[1]->interval, 0.05);

    monitor->stop();
    EXPECT_FALSE(monitor->isRunning());
}

TEST_F(PasteboardDoubleCopyMonitorTest, RawChangesAreCapturedOnlyWithADiagnosticHandler)
{
    {
        auto monitor = makeMonitor(false, true);
        monitor->start();
        EXPECT_EQ(timers.size(), 1U);
    }
    timers.clear();
    auto monitor = makeMonitor(true, true);
    monitor->start();
    ASSERT_EQ(timers.size(), 2U);
    EXPECT_EQ(timers[1]->interval, PasteboardDoubleCopyMonitor::rawCaptureInterval);

    pasteboard.publish({{"UTF8_STRING", "A"}});
    pasteboard.publish({{"UTF8_STRING", "B"}});
    timers[1]->tick();
    timers[1]->tick();
    ASSERT_EQ(diagnostics.size(), 1U);
    const auto& raw = std::get<PasteboardMutationDiagnostic>(diagnostics[0].value);
    EXPECT_EQ(raw.previousChangeCount, 0);
    EXPECT_EQ(raw.changeCount, 2);
    EXPECT_EQ(raw.snapshot.payload, CopiedPasteboardPayloadSummary(Payload{Payload::Text{"B"}}));
    // The capture never feeds the detector.
    EXPECT_EQ(monitor->detector().observedChangeCount(), 0);
}

TEST_F(PasteboardDoubleCopyMonitorTest, AMonitorDestroyedDuringAReadReportsNothing)
{
    auto monitor = makeMonitor(true);
    monitor->start();
    copy("Hello");
    pasteboard.gate = Wakeup::make();
    copy("Hello", 100ms);
    monitor.reset();
    pasteboard.gate->resume();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(diagnostics.size(), 1U);
    EXPECT_TRUE(triggers.empty());
}

} // namespace
