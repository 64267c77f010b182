/*
 * Collects analytics events, keeps them on disk and posts them in batches as JSON. `track` puts an
 * encoded event into the queue in Storage, and a pool with a single thread writes the changes to
 * files. `flush` starts a coroutine that waits until the stored queue is loaded, then sends from
 * the front and removes events the server has taken or refused. Consent, the id, the super
 * properties and the flush state have no lock and belong to the client's own thread; the queue and
 * the pending writes are shared with the pool under Storage's mutex.
 */
#include "linux/HTTPAnalyticsClient.h"

#include "linux/AnalyticsBuildSettings.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "Support/FileOperations.h"
#include "Support/FileSystemError.h"
#include "Support/HTTPBodyReading.h"
#include "Support/HTTPRequestError.h"
#include "Support/HTTPTransportError.h"
#include "Support/JsonEncodingError.h"
#include "Support/JsonStyle.h"
#include "Support/Uuid.h"
#include "Support/Wakeup.h"

#include <QDebug>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <mutex>
#include <set>

namespace {

constexpr auto requestInactivityLimit = std::chrono::seconds(30);
// An answer's body says nothing the client uses; a little of it is read so the
// connection ends cleanly.
constexpr std::size_t answerPrefixLimit = 4096;

// `sent` and `drop` both take the batch out of the queue; `keep` leaves it there for a later flush
// and ends the current one.
enum class BatchOutcome { sent, keep, drop };

BatchOutcome outcomeOfStatus(int status)
{
    if (status >= 200 && status < 300) {
        return BatchOutcome::sent;
    }
    // Sending a refused batch again would bring the same answer and hold up the events behind it,
    // so 400 or 413 drops it. 408 and 429 are about the moment, not the events.
    if (status >= 400 && status < 500 && status != 408 && status != 429) {
        return BatchOutcome::drop;
    }
    // 408, 429, 5xx, and answers that are no verdict on the events (1xx, 3xx).
    return BatchOutcome::keep;
}

void logFailure(const char* what, const std::exception& error)
{
    qWarning().noquote() << "Analytics:" << what << QString::fromStdString(error.what());
}

} // namespace

// What the client's background thread and the main thread share.
struct HTTPAnalyticsClient::Storage {
    std::filesystem::path folder;

    std::mutex mutex;
    // Guarded by the mutex.
    std::deque<QueuedEvent> queue;
    // Goes up with each opt-out, which tells `load` that the queue was cleared while it read the
    // file.
    std::uint64_t clearCount = 0;
    // True from the moment a write is put on the pool until it takes its snapshot; further changes
    // in between need no write of their own.
    bool writeQueued = false;
    bool queueChanged = false;
    // The state still to be written, if any. A newer one replaces it, so the file gets the latest.
    std::optional<std::string> stateDocument;

    std::filesystem::path stateFile() const { return folder / "state.json"; }
    std::filesystem::path queueFile() const { return folder / "queue.json"; }

    // The caller holds the mutex. The oldest events go first.
    void trimLocked()
    {
        while (queue.size() > queueLimit) {
            queue.pop_front();
        }
    }

    // Puts the stored queue before the events recorded since the client started,
    // unless the client opted out meanwhile.
    void load(std::uint64_t clearCountAtStart)
    {
        // The file is read and parsed without the mutex, so `track` on the main thread doesn't
        // wait for the disk.
        std::deque<QueuedEvent> stored;
        try {
            const auto document = nlohmann::ordered_json::parse(readFile(queueFile()));
            if (document.is_array()) {
                for (const auto& event : document) {
                    if (event.is_object()) {
                        // Events stay encoded text in memory; array elements that are not objects
                        // are skipped.
                        stored.push_back(std::make_shared<const std::string>(declarationOrderJson(event)));
                    }
                }
            }
        } catch (const FileSystemError& error) {
            // A missing file is the normal case on a first start and after the queue ran empty, so
            // it isn't logged.
            if (error.errorNumber() != ENOENT) {
                logFailure("could not read the queue:", error);
            }
        } catch (const std::exception& error) {
            logFailure("the stored queue is unreadable and starts over:", error);
        }
        const std::lock_guard lock(mutex);
        if (clearCount != clearCountAtStart || stored.empty()) {
            return;
        }
        // Stored events are older than those tracked since the start, so they go in front, and
        // trimming takes them first.
        queue.insert(queue.begin(), stored.begin(), stored.end());
        trimLocked();
    }

    void writeChanges()
    {
        std::optional<std::string> state;
        std::optional<std::vector<QueuedEvent>> events;
        {
            // The lock covers the snapshot alone; the files are written after it is released.
            // writeQueued is reset under the same lock, so a change made after the snapshot is
            // sure to queue another write.
            const std::lock_guard lock(mutex);
            writeQueued = false;
            state = std::exchange(stateDocument, std::nullopt);
            if (std::exchange(queueChanged, false)) {
                events.emplace(queue.begin(), queue.end());
            }
        }
        try {
            ensureDirectory(folder, 0700);
            if (state) {
                writeFileAtomically(stateFile(), *state, 0600);
            }
            // An empty queue removes the file, so after an opt-out no events are left in it.
            if (events && events->empty()) {
                removeFile(queueFile());
            } else if (events) {
                // The events are JSON text already and are joined as they are, without parsing
                // them again.
                std::string document = "[";
                for (const auto& event : *events) {
                    if (document.size() > 1) {
                        document += ',';
                    }
                    document += *event;
                }
                document += ']';
                writeFileAtomically(queueFile(), document, 0600);
            }
        } catch (const std::exception& error) {
            logFailure("could not save:", error);
        }
    }
};

// Members are initialised in the order the class declares them, so active_ must be declared before
// token_ and endpoint_, whose initialisers move the parameters that it checks.
HTTPAnalyticsClient::HTTPAnalyticsClient(AnalyticsClientConfiguration configuration, std::string token,
                                         std::string endpoint, std::filesystem::path folder, HTTPTransport& transport,
                                         std::function<Date()> now)
    : active_(isValidToken(token) && isAllowedEndpoint(endpoint) && folder.is_absolute()), token_(std::move(token)),
      endpoint_(std::move(endpoint)), transport_(&transport), now_(std::move(now)),
      superProperties_(std::move(configuration.superProperties)), optedOut_(configuration.optedOutByDefault),
      storage_(std::make_shared<Storage>())
{
    // One thread that waits without a deadline, so an idle client never wakes up.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
    if (!active_) {
        return;
    }
    storage_->folder = std::move(folder);
    // Read at once and not on the pool, so that a stored opt-out holds before the first event can
    // be tracked.
    loadState();
    // This is the pool's first job, so no write can replace the queue file before its events are
    // loaded. The job shares ownership of the storage; 0 is the clear count a new storage starts
    // with.
    loaded_ = QtConcurrent::run(&pool_, [storage = storage_] { storage->load(0); });
}

HTTPAnalyticsClient::~HTTPAnalyticsClient()
{
    // Cancelling first stops a running flush; the wait then lets writes that are already queued
    // finish.
    lifetimeToken_.cancel();
    pool_.waitForDone();
}

AnalyticsClientFactory HTTPAnalyticsClient::factoryForThisBuild(HTTPTransport& transport)
{
    // The factory keeps a reference to the transport, which must outlive it and the clients it
    // makes.
    return [&transport](AnalyticsClientConfiguration configuration) -> std::unique_ptr<AnalyticsClient> {
        const auto data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        std::filesystem::path folder;
        // Without a data location the folder stays empty, which is not an absolute path, and the
        // client is made inactive.
        if (!data.isEmpty()) {
            folder = std::filesystem::path(data.toStdString()) / "org.orvane.Orvane" / "analytics";
        }
        return std::make_unique<HTTPAnalyticsClient>(std::move(configuration), ORVANE_ANALYTICS_TOKEN,
                                                     ORVANE_ANALYTICS_ENDPOINT, std::move(folder), transport);
    };
}

// Makes the constructor's checks except the one on the folder, so a client can be inactive
// although this is true.
bool HTTPAnalyticsClient::sendsForThisBuild()
{
    return isValidToken(ORVANE_ANALYTICS_TOKEN) && isAllowedEndpoint(ORVANE_ANALYTICS_ENDPOINT);
}

// Capital letters are refused as well: "ab" may be part of a token, "AB" may not.
bool HTTPAnalyticsClient::isValidToken(std::string_view token)
{
    return token.size() == 32 && std::ranges::all_of(token, [](char character) {
               return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
           });
}

// https may go to any host, plain http to this machine alone. URLs carrying a user name or
// password are refused under either scheme.
bool HTTPAnalyticsClient::isAllowedEndpoint(std::string_view endpoint)
{
    const QUrl url(QString::fromUtf8(endpoint.data(), static_cast<qsizetype>(endpoint.size())), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
               || host == QLatin1String("::1"));
}

void HTTPAnalyticsClient::loadState()
{
    try {
        const auto state = nlohmann::json::parse(readFile(storage_->stateFile()));
        // Each field is taken by itself: one that is missing or of the wrong type leaves the
        // configured default, or no id, and doesn't spoil the other.
        if (const auto optedOut = state.find("optedOut"); optedOut != state.end() && optedOut->is_boolean()) {
            optedOut_ = optedOut->get<bool>();
        }
        if (const auto id = state.find("distinctId"); id != state.end() && id->is_string()) {
            if (const auto uuid = Uuid::parse(id->get<std::string>())) {
                distinctId_ = uuid->lowercaseString();
            }
        }
    } catch (const FileSystemError& error) {
        if (error.errorNumber() != ENOENT) {
            logFailure("could not read the state:", error);
        }
    } catch (const std::exception& error) {
        logFailure("the stored state is unreadable and starts over:", error);
    }
}

// Callers record their change under the mutex and release it before calling, as it is locked again
// here. If five events are tracked while the pool is busy, the first queues a write and the other
// four return, and that write saves all five.
void HTTPAnalyticsClient::saveInBackground()
{
    {
        const std::lock_guard lock(storage_->mutex);
        if (std::exchange(storage_->writeQueued, true)) {
            return;
        }
    }
    pool_.start([storage = storage_] { storage->writeChanges(); });
}

// An inactive client reports itself as opted out, which makes `track` and `flush` return early.
bool HTTPAnalyticsClient::hasOptedOut() const
{
    return !active_ || optedOut_;
}

void HTTPAnalyticsClient::optOut()
{
    if (!active_) {
        return;
    }
    optedOut_ = true;
    // Forgetting the id means that events after a later opt-in can't be joined to the earlier
    // ones.
    distinctId_.reset();
    {
        const std::lock_guard lock(storage_->mutex);
        storage_->queue.clear();
        // If the stored queue is still loading, this makes `load` throw its events away instead of
        // bringing them back.
        ++storage_->clearCount;
        storage_->queueChanged = true;
        storage_->stateDocument = compactSortedJson({{"optedOut", true}});
    }
    saveInBackground();
}

void HTTPAnalyticsClient::optIn()
{
    if (!active_) {
        return;
    }
    optedOut_ = false;
    // Every call makes a new id, even when the client was opted in already.
    distinctId_ = Uuid::random().lowercaseString();
    {
        const std::lock_guard lock(storage_->mutex);
        storage_->stateDocument = compactSortedJson({{"distinctId", *distinctId_}, {"optedOut", false}});
    }
    saveInBackground();
}

// Held in memory and not in the state file, so they have to be registered again after each start.
// Events already queued keep the values they were tracked with.
void HTTPAnalyticsClient::registerSuperProperties(const std::map<std::string, std::string>& properties)
{
    for (const auto& [name, value] : properties) {
        superProperties_.insert_or_assign(name, value);
    }
}

void HTTPAnalyticsClient::track(const std::string& eventName, const AnalyticsClient::Properties& properties)
{
    if (hasOptedOut()) {
        return;
    }
    // The id is made with the first event, so a client that never tracks anything stores none. The
    // save at the end writes it together with the event.
    if (!distinctId_) {
        distinctId_ = Uuid::random().lowercaseString();
        const std::lock_guard lock(storage_->mutex);
        storage_->stateDocument = compactSortedJson({{"distinctId", *distinctId_}, {"optedOut", false}});
    }
    std::map<std::string, nlohmann::ordered_json> merged;
    for (const auto& [name, value] : superProperties_) {
        merged.insert_or_assign(name, value);
    }
    // Comes after the super properties, so an event's own value wins over one of the same name.
    // The map also puts the names in order, which the ordered JSON object then keeps.
    for (const auto& [name, value] : properties) {
        std::visit([&merged, &name](const auto& payload) { merged.insert_or_assign(name, payload.value); },
                   value.value);
    }
    nlohmann::ordered_json propertyObject = nlohmann::ordered_json::object();
    for (auto& [name, value] : merged) {
        propertyObject[name] = std::move(value);
    }
    std::string event;
    try {
        // Encoding now fixes the time and the insert_id, so an event that is sent again after a
        // failure carries the same ones.
        event = declarationOrderJson({
            {"event", eventName},
            {"properties", std::move(propertyObject)},
            {"distinct_id", *distinctId_},
            {"time", static_cast<std::int64_t>(std::llround(now_().millisecondsSince1970()))},
            {"insert_id", Uuid::random().lowercaseString()},
        });
    } catch (const JsonEncodingError& error) {
        logFailure("an event that is not UTF-8 was dropped:", error);
        return;
    }
    {
        const std::lock_guard lock(storage_->mutex);
        storage_->queue.push_back(std::make_shared<const std::string>(std::move(event)));
        storage_->trimLocked();
        storage_->queueChanged = true;
    }
    saveInBackground();
}

void HTTPAnalyticsClient::flush()
{
    if (hasOptedOut()) {
        return;
    }
    if (flushing_) {
        // The running flush goes on while events are queued.
        return;
    }
    // Set before the coroutine starts, so a second call can't start another that would send the
    // same events.
    flushing_ = true;
    startDetached([this, watcher = guard_.watcher()] { return runFlush(this, watcher); });
}

// The client can be destroyed while this is suspended, which is why it takes a pointer and a
// watcher. After each co_await the watcher must be asked before the client is touched.
QCoro::Task<> HTTPAnalyticsClient::runFlush(HTTPAnalyticsClient* client, LifetimeGuard::Watcher watcher)
{
    if (!watcher.isAlive()) {
        co_return;
    }
    const CancellationToken token = client->lifetimeToken_.makeChild();
    // Events from an earlier run have to be in the queue before the first batch is cut, or newer
    // ones would overtake them.
    co_await client->loaded_;
    while (watcher.isAlive() && !token.isCancelled()) {
        std::vector<QueuedEvent> batch;
        {
            const std::lock_guard lock(client->storage_->mutex);
            const auto count = std::min(batchLimit, client->storage_->queue.size());
            // Copies the pointers and leaves the events in the queue, so a failed request or a
            // crash in the middle of sending doesn't lose them.
            batch.assign(client->storage_->queue.begin(),
                         client->storage_->queue.begin() + static_cast<std::ptrdiff_t>(count));
        }
        // Consent is checked before every batch, as the user may opt out while the previous one is
        // on its way.
        if (batch.empty() || client->hasOptedOut()) {
            break;
        }
        bool keepGoing = false;
        try {
            keepGoing = co_await client->sendBatch(batch, token);
        } catch (const CancellationError&) {
            // The destructor cancels the token, so the client may be gone by now; flushing_ is
            // left alone for that reason.
            co_return;
        }
        if (!watcher.isAlive()) {
            co_return;
        }
        if (!keepGoing) {
            break;
        }
    }
    if (watcher.isAlive()) {
        // Cleared before the waiters resume, because they test it again. The list is emptied
        // first, so a waiter that signs up anew doesn't change the list being walked.
        client->flushing_ = false;
        for (const auto& waiter : std::exchange(client->idleWaiters_, {})) {
            waiter->resume();
        }
    }
}

// True means the batch is settled, sent or dropped, and the next can go. False leaves it queued
// and ends the flush. `batch` is a reference into runFlush's frame, which stays alive while it
// awaits this.
QCoro::Task<bool> HTTPAnalyticsClient::sendBatch(const std::vector<QueuedEvent>& batch, CancellationToken token)
{
    // The token is 32 hexadecimal digits: it needs no escaping.
    std::string body = R"({"token":")" + token_ + R"(","geolocation":)"
                       + (usesIPAddressForGeolocation_ ? "true" : "false") + R"(,"events":[)";
    for (std::size_t index = 0; index < batch.size(); ++index) {
        if (index > 0) {
            body += ',';
        }
        body += *batch[index];
    }
    body += "]}";

    HTTPRequest request{
        .url = endpoint_, .method = "POST", .body = std::move(body), .inactivityTimeout = requestInactivityLimit};
    request.setHeader("Content-Type", "application/json");
    BatchOutcome outcome = BatchOutcome::keep;
    // A CancellationError is not caught here and goes on to runFlush.
    try {
        auto response = co_await transport_->send(std::move(request), token);
        outcome = outcomeOfStatus(response.statusCode);
        try {
            co_await readBodyPrefix(response.body, answerPrefixLimit);
        } catch (const HTTPTransportError&) {
            // The verdict came with the status.
        }
    } catch (const HTTPTransportError& error) {
        logFailure("sending failed:", error);
        co_return false;
    } catch (const HTTPRequestError& error) {
        logFailure("sending failed:", error);
        co_return false;
    }
    // Ending the flush here keeps a server that is busy or failing from being asked again at once.
    if (outcome == BatchOutcome::keep) {
        co_return false;
    }
    {
        // Events are removed by address and not by counting from the front, since the queue may
        // have been trimmed or cleared during the request. If A, B and C were sent and trimming
        // dropped A meanwhile, the queue B, C, D must become D, while removing three would lose D.
        // The batch still owns its events, so no new event can have one of these addresses.
        const std::set<const std::string*> sent = [&batch] {
            std::set<const std::string*> pointers;
            for (const auto& event : batch) {
                pointers.insert(event.get());
            }
            return pointers;
        }();
        const std::lock_guard lock(storage_->mutex);
        std::erase_if(storage_->queue, [&sent](const QueuedEvent& event) { return sent.contains(event.get()); });
        storage_->queueChanged = true;
    }
    saveInBackground();
    co_return true;
}

QCoro::Task<> HTTPAnalyticsClient::waitUntilIdle()
{
    // A loop, because another flush may have started by the time the waiter continues.
    while (flushing_) {
        auto waiter = Wakeup::make();
        idleWaiters_.push_back(waiter);
        co_await waiter->wait();
    }
    // The pool has one thread, so this empty job runs after the writes queued before it; once it
    // is done, they are too.
    co_await QtConcurrent::run(&pool_, [] {});
}
