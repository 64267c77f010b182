#pragma once

#include "Ports/AnalyticsClient.h"
#include "Support/CancellationToken.h"
#include "Support/Date.h"
#include "Support/HTTPTransport.h"
#include "Support/LifetimeGuard.h"

#include <QFuture>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Wakeup;

// Our own analytics client. Each recorded event gets the super properties, the distinct
// id, its time in milliseconds since 1970 and an insert id, and waits in a queue of at
// most 1,000 events (the oldest go first) until a flush sends it, 50 to a request, as
// one JSON document: {"token":…,"geolocation":false,"events":[{"event":…,
// "properties":{…},"distinct_id":…,"time":…,"insert_id":…},…]}. The token appears only
// there. A 2xx answer removes the events sent; 408, 429, a 5xx or a failed transfer
// keep them for the next flush; any other answer drops them.
//
// State (opt-out, distinct id) and queue live in `folder` (mode 0700), as state.json
// and queue.json (0600), written atomically on a thread of the client's own. The small
// state file is read at creation, the queue in the background. Opting out deletes the
// queue and forgets the id. Without a valid token (32 lower-case hexadecimal digits)
// and endpoint (https, or http on loopback) the client is inactive: it counts as opted
// out, records nothing, touches no file and sends nothing.
class HTTPAnalyticsClient final : public AnalyticsClient {
public:
    static constexpr std::size_t queueLimit = 1000;
    static constexpr std::size_t batchLimit = 50;

    HTTPAnalyticsClient(AnalyticsClientConfiguration configuration, std::string token, std::string endpoint,
                        std::filesystem::path folder, HTTPTransport& transport, std::function<Date()> now = &Date::now);
    ~HTTPAnalyticsClient() override;
    HTTPAnalyticsClient(const HTTPAnalyticsClient&) = delete;
    HTTPAnalyticsClient& operator=(const HTTPAnalyticsClient&) = delete;

    // Clients with the token and endpoint this program was built with (empty unless the
    // build sets them), keeping their files in $XDG_DATA_HOME/org.orvane.Orvane/analytics.
    static AnalyticsClientFactory factoryForThisBuild(HTTPTransport& transport);
    // Whether this program was built with a valid token and endpoint, so that its clients can
    // send anything at all.
    static bool sendsForThisBuild();

    static bool isValidToken(std::string_view token);
    static bool isAllowedEndpoint(std::string_view endpoint);

    bool isActive() const { return active_; }

    void setUsesIPAddressForGeolocation(bool uses) override { usesIPAddressForGeolocation_ = uses; }
    void optOut() override;
    void optIn() override;
    bool hasOptedOut() const override;
    void registerSuperProperties(const std::map<std::string, std::string>& properties) override;
    void track(const std::string& eventName, const AnalyticsClient::Properties& properties) override;
    void flush() override;

    // Ends once every flush and file write asked for so far has ended.
    QCoro::Task<> waitUntilIdle();

private:
    struct Storage;
    using QueuedEvent = std::shared_ptr<const std::string>;

    static QCoro::Task<> runFlush(HTTPAnalyticsClient* client, LifetimeGuard::Watcher watcher);
    // Sends one batch; false when the events stay queued and the flush should stop.
    QCoro::Task<bool> sendBatch(const std::vector<QueuedEvent>& batch, CancellationToken token);
    void loadState();
    void saveInBackground();

    bool active_ = false;
    std::string token_;
    std::string endpoint_;
    HTTPTransport* transport_ = nullptr;
    std::function<Date()> now_;
    std::map<std::string, std::string> superProperties_;
    bool usesIPAddressForGeolocation_ = true;
    bool optedOut_ = false;
    std::optional<std::string> distinctId_;
    bool flushing_ = false;
    std::vector<std::shared_ptr<Wakeup>> idleWaiters_;
    CancellationToken lifetimeToken_;
    std::shared_ptr<Storage> storage_;
    QFuture<void> loaded_;
    QThreadPool pool_;
    LifetimeGuard guard_;
};
