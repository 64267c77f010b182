#pragma once

#include "Ports/AnalyticsClient.h"
#include "Analytics/AnalyticsTracking.h"
#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

// Sends usage events through the analytics client while the person allows usage data.
// Recorded events go out 60 seconds after the first event of a batch, or at once when
// the batch reaches 20 events; between batches no timer runs. Switching off opts the
// client out, which forgets what it queued. Main thread only.
class AnalyticsServiceTracker final : public AnalyticsTracking {
public:
    static constexpr auto batchInterval = std::chrono::seconds(60);
    static constexpr int batchSize = 20;

    AnalyticsServiceTracker(bool isEnabled, std::map<std::string, std::string> superProperties,
                            const AnalyticsClientFactory& makeClient, Clock& clock);
    ~AnalyticsServiceTracker() override;
    AnalyticsServiceTracker(const AnalyticsServiceTracker&) = delete;
    AnalyticsServiceTracker& operator=(const AnalyticsServiceTracker&) = delete;

    void track(const AnalyticsEvent& event) override;
    void setEnabled(bool enabled) override;

    bool isEnabled() const { return isEnabled_; }
    int pendingEventCount() const { return pendingEventCount_; }
    bool hasScheduledFlush() const { return scheduledFlush_.has_value(); }

private:
    void scheduleFlush();
    void flushNow();
    void cancelScheduledFlush();
    void optIn();
    static QCoro::Task<> runScheduledFlush(AnalyticsServiceTracker* tracker, LifetimeGuard::Watcher watcher,
                                           Clock* clock, Clock::Instant deadline, CancellationToken token);
    void scheduledFlushEnded();

    std::unique_ptr<AnalyticsClient> client_;
    std::map<std::string, std::string> superProperties_;
    Clock& clock_;
    bool isEnabled_;
    int pendingEventCount_ = 0;
    std::optional<CancellationToken> scheduledFlush_;
    LifetimeGuard guard_;
};
