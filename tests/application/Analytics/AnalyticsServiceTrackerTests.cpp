/*
 * Drives the usage tracker with a manual clock and a client that only logs its calls. The tracker
 * passes each event to the client at once but groups the flushes: a batch opens with its first
 * event and is sent after 60 seconds or at the twentieth event, whichever comes first. The log
 * lives in the fixture and so outlasts the client, which the tracker owns, and a test can read it
 * after the tracker is gone. Queued Qt events must be processed around each clock step for timers
 * to start and end.
 */
#include "Analytics/AnalyticsServiceTracker.h"

#include "fake/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The opt-out flag is both output and input: the client's calls change it, and a test can set it
// beforehand to act as a client that kept an earlier choice.
struct ClientLog {
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, AnalyticsEvent::Properties>> tracked;
    std::vector<AnalyticsClientConfiguration> configurations;
    bool optedOut = false;

    // Counts exact matches of a call name. The cast gives an int, which the tests can compare with
    // plain literals.
    int count(const std::string& call) const { return static_cast<int>(std::ranges::count(calls, call)); }
};

// Writes into the fixture's log and keeps no state of its own, so a client made later goes on from
// the same opt-out flag.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    explicit RecordingAnalyticsClient(ClientLog& log) : log_(log) {}

    void setUsesIPAddressForGeolocation(bool uses) override
    {
        log_.calls.push_back(uses ? "geolocation on" : "geolocation off");
    }
    void optOut() override
    {
        log_.calls.push_back("optOut");
        log_.optedOut = true;
    }
    void optIn() override
    {
        log_.calls.push_back("optIn");
        log_.optedOut = false;
    }
    bool hasOptedOut() const override { return log_.optedOut; }
    void registerSuperProperties(const std::map<std::string, std::string>&) override
    {
        log_.calls.push_back("registerSuperProperties");
    }
    void track(const std::string& eventName, const AnalyticsEvent::Properties& properties) override
    {
        // Logs the call by name for the order checks, and the event itself for the checks on its
        // content.
        log_.calls.push_back("track");
        log_.tracked.emplace_back(eventName, properties);
    }
    void flush() override { log_.calls.push_back("flush"); }

private:
    ClientLog& log_;
};

AnalyticsEvent event(std::string name = "settings_opened")
{
    return AnalyticsEvent{.name = std::move(name)};
}

class AnalyticsServiceTrackerTest : public testing::Test {
protected:
    ManualClock clock;
    ClientLog log;
    std::map<std::string, std::string> superProperties{{"platform", "linux"}};

    // The factory notes the configuration before it makes the client, which lets a test see how
    // many clients were asked for and with which settings. The tracker keeps using the clock and
    // the log, so it must go before the fixture does.
    std::unique_ptr<AnalyticsServiceTracker> makeTracker(bool enabled)
    {
        return std::make_unique<AnalyticsServiceTracker>(
            enabled, superProperties,
            [this](AnalyticsClientConfiguration configuration) {
                log.configurations.push_back(configuration);
                return std::make_unique<RecordingAnalyticsClient>(log);
            },
            clock);
    }

    // Events are processed before the step so that a wait just scheduled can start at the current
    // time, and after it so that a wait which has run out can act. Without the first call, the
    // clock could move before the wait had begun.
    void advance(std::chrono::milliseconds duration)
    {
        QCoreApplication::processEvents();
        clock.advance(duration);
        QCoreApplication::processEvents();
    }
};

TEST_F(AnalyticsServiceTrackerTest, StartsOptedOutWhenUsageDataIsOff)
{
    const auto tracker = makeTracker(false);
    ASSERT_EQ(log.configurations.size(), 1u);
    // Usage data is off, yet the client is not created as opted out by default. The explicit
    // optOut call in the log below does that work, and it comes after geolocation is switched off.
    EXPECT_FALSE(log.configurations.front().optedOutByDefault);
    EXPECT_EQ(log.configurations.front().superProperties, superProperties);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"geolocation off", "optOut"}));

    tracker->track(event());
    // Twice the batch time passes. The event was dropped at the tracker, so no flush is scheduled
    // and nobody sleeps on the clock.
    advance(120s);
    EXPECT_EQ(log.count("track"), 0);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(AnalyticsServiceTrackerTest, OptsAClientInThatWasLeftOptedOut)
{
    // Set before the tracker is made, as if an earlier run had left the client opted out.
    log.optedOut = true;
    const auto tracker = makeTracker(true);
    // The super properties are registered before the opt-in, so they are in place by the time
    // tracking resumes.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"geolocation off", "registerSuperProperties", "optIn"}));

    tracker->track(AnalyticsEvent{.name = "app_launched",
                                  .properties = {{"is_first_launch", {AnalyticsPropertyValue::Boolean{true}}}}});
    ASSERT_EQ(log.tracked.size(), 1u);
    EXPECT_EQ(log.tracked.front().first, "app_launched");
    EXPECT_EQ(log.tracked.front().second.at("is_first_launch"),
              AnalyticsPropertyValue{AnalyticsPropertyValue::Boolean{true}});
}

TEST_F(AnalyticsServiceTrackerTest, OneEventIsSentSixtySecondsLater)
{
    const auto tracker = makeTracker(true);
    tracker->track(event());
    // One millisecond short of the 60 seconds: the event has gone to the client but still counts
    // as pending, because no flush has followed. The next millisecond completes the minute.
    advance(59'999ms);
    EXPECT_EQ(log.count("flush"), 0);
    EXPECT_EQ(tracker->pendingEventCount(), 1);
    advance(1ms);
    EXPECT_EQ(log.count("flush"), 1);
    EXPECT_EQ(tracker->pendingEventCount(), 0);
    EXPECT_FALSE(tracker->hasScheduledFlush());
    // Idle again: nothing waits.
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(AnalyticsServiceTrackerTest, TheTwentiethEventSendsAtOnceAndEndsTheBatch)
{
    const auto tracker = makeTracker(true);
    // Ten events open the batch at 0 s and nine more follow at 50 s, 19 in all, so the next one is
    // the twentieth.
    for (int index = 0; index < 10; ++index) {
        tracker->track(event());
    }
    advance(50s);
    for (int index = 0; index < 9; ++index) {
        tracker->track(event());
    }
    EXPECT_EQ(log.count("flush"), 0);
    tracker->track(event());
    // The flush happens inside track itself, with no clock step and no event processing in
    // between.
    EXPECT_EQ(log.count("flush"), 1);
    EXPECT_FALSE(tracker->hasScheduledFlush());
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.sleeperCount(), 0u);
    // This takes the clock to 70 s, past the point where the first batch's timer would have fired.
    // The count stays at one, so that timer was ended with the batch.
    advance(20s);
    EXPECT_EQ(log.count("flush"), 1);

    // The twenty-first event opens a new batch with its own 60 seconds.
    tracker->track(event());
    EXPECT_TRUE(tracker->hasScheduledFlush());
    advance(60s);
    EXPECT_EQ(log.count("flush"), 2);
}

TEST_F(AnalyticsServiceTrackerTest, SwitchingOffDropsTheOpenBatch)
{
    const auto tracker = makeTracker(true);
    tracker->track(event());
    tracker->track(event());
    // Lets the flush timer start waiting, so that switching off has to end a wait already under
    // way.
    QCoreApplication::processEvents();
    tracker->setEnabled(false);
    EXPECT_EQ(tracker->pendingEventCount(), 0);
    EXPECT_FALSE(tracker->hasScheduledFlush());
    advance(60s);
    EXPECT_EQ(log.count("flush"), 0);
    EXPECT_EQ(clock.sleeperCount(), 0u);

    // Repeated values change nothing; switching on again opts in once.
    const auto callsBefore = log.calls.size();
    tracker->setEnabled(false);
    EXPECT_EQ(log.calls.size(), callsBefore);
    // The second call with the same value is ignored. The counts cover the whole test and stay at
    // one, so the start, with a client already opted in, made neither call.
    tracker->setEnabled(true);
    tracker->setEnabled(true);
    EXPECT_EQ(log.count("optIn"), 1);
    EXPECT_EQ(log.count("registerSuperProperties"), 1);
}

TEST_F(AnalyticsServiceTrackerTest, AnOptedOutClientGetsNothingWhileTrackingIsOn)
{
    const auto tracker = makeTracker(true);
    // Changed behind the tracker's back after its start. The tracker must ask the client at each
    // event and not rely on its own setting; otherwise a batch would open for events the client
    // refuses.
    log.optedOut = true;
    tracker->track(event());
    EXPECT_EQ(log.count("track"), 0);
    EXPECT_EQ(tracker->pendingEventCount(), 0);
    EXPECT_FALSE(tracker->hasScheduledFlush());
}

TEST_F(AnalyticsServiceTrackerTest, ATimerThatOutlivesTheTrackerDoesNothing)
{
    auto tracker = makeTracker(true);
    tracker->track(event());
    QCoreApplication::processEvents();
    // The timer was started by the line before and is still waiting when its tracker is destroyed.
    // A minute later there must be neither a flush nor a sleeper left on the clock.
    tracker.reset();
    advance(60s);
    EXPECT_EQ(log.count("flush"), 0);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
