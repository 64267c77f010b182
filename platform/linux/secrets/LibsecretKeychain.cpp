#include "linux/secrets/LibsecretKeychain.h"

#include "Ports/KeychainError.h"
#include "Support/CancellationError.h"
#include "Support/Wakeup.h"
#include "linux/secrets/LibsecretLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The loaded functions, where the store has checked that they are.
const LibsecretLibrary& secret()
{
    return *LibsecretLibrary::load();
}

const SecretSchema* credentialSchema()
{
    static const SecretSchema schema = {
        "org.orvane.Orvane.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
    };
    return &schema;
}

// The service's message, never the secret: libsecret's errors describe the call.
// A failure reported without an error (a refused prompt) has neither code nor text.
// A D-Bus call that timed out is a service that did not answer.
std::exception_ptr keyringError(GError* error)
{
    if (error == nullptr) {
        return std::make_exception_ptr(KeychainError::status(0, std::nullopt));
    }
    const GQuark ioError = secret().g_io_error_quark();
    const GQuark dbusError = secret().g_dbus_error_quark();
    const bool timedOut = g_error_matches(error, ioError, G_IO_ERROR_TIMED_OUT)
                          || g_error_matches(error, dbusError, G_DBUS_ERROR_NO_REPLY)
                          || g_error_matches(error, dbusError, G_DBUS_ERROR_TIMEOUT);
    const bool cancelled = g_error_matches(error, ioError, G_IO_ERROR_CANCELLED);
    std::optional<std::string> message;
    if (error->message != nullptr) {
        message = error->message;
    }
    const int code = error->code;
    g_error_free(error);
    if (cancelled) {
        return std::make_exception_ptr(CancellationError());
    }
    if (timedOut) {
        return std::make_exception_ptr(KeychainError::unanswered(int(LibsecretKeychain::answerTimeout.count())));
    }
    return std::make_exception_ptr(KeychainError::status(code, std::move(message)));
}

// Without an account, the attributes match every item of the service.
GHashTable* itemAttributes(const std::string& service, const std::optional<std::string>& account)
{
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("service"), g_strdup(service.c_str()));
    if (account) {
        g_hash_table_insert(attributes, g_strdup("account"), g_strdup(account->c_str()));
    }
    return attributes;
}

// The item paths a search found, freed with it.
struct ItemPaths {
    ItemPaths() = default;
    ItemPaths(const ItemPaths&) = delete;
    ItemPaths& operator=(const ItemPaths&) = delete;
    ~ItemPaths()
    {
        g_strfreev(unlocked);
        g_strfreev(locked);
    }
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
};

using Completion = std::function<void(GObject*, GAsyncResult*)>;

void runCompletion(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
    (*completion)(source, result);
}

gpointer completionData(Completion completion)
{
    return new Completion(std::move(completion));
}

} // namespace

// Settles once: with the item's bytes (or none), or an error. Shared by the main thread,
// which awaits it, and the worker, which answers it.
struct LibsecretKeychain::Call {
    Call(std::weak_ptr<Worker> worker, WriteAtExit atExit) : worker(std::move(worker)), atExit(atExit) {}
    ~Call()
    {
        if (cancellable != nullptr) {
            secret().g_object_unref(cancellable);
        }
    }

    // From any thread; false when the call had settled already.
    bool settle(std::optional<std::string> answer, std::exception_ptr failure);
    bool isSettled() const
    {
        std::lock_guard lock(mutex);
        return settled;
    }
    // Main thread: the call ends at once with CancellationError; the worker stops it.
    void stop();
    // Main thread: the worker stops the libsecret call (a prompt it opened is dismissed).
    void cancelOnWorker();

    std::weak_ptr<Worker> worker;
    const WriteAtExit atExit;
    // None without libsecret: the call then fails before it starts.
    GCancellable* cancellable = LibsecretLibrary::load() ? secret().g_cancellable_new() : nullptr;
    // Main thread: ends the wait for the 30 seconds.
    CancellationToken watchdog;
    const std::shared_ptr<Wakeup> settledWakeup = Wakeup::make();

    mutable std::mutex mutex;
    bool settled = false;
    std::optional<std::string> value;
    std::exception_ptr error;
};

// The thread the libsecret calls run on, with its own GLib context and loop.
struct LibsecretKeychain::Worker {
    Worker() : context(g_main_context_new()), loop(g_main_loop_new(context, FALSE)) {}
    ~Worker()
    {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // Runs `job` on the worker thread, always from its loop (never in the caller, as
    // g_main_context_invoke would while the thread has not yet taken the context).
    void post(std::function<void()> job)
    {
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(job)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context);
        g_source_unref(source);
    }

    // Worker thread only.
    void withService(const std::shared_ptr<Call>& call, std::function<void(SecretService*)> next);
    void beginCall(const std::shared_ptr<Call>& call);
    void endCall();
    void showsPrompt();
    void quitWhenIdle();

    GMainContext* context;
    GMainLoop* loop;
    SecretService* service = nullptr;
    std::shared_ptr<Call> current;
    int callsUnderWay = 0;
    bool quitting = false;

    // Guards `ended`, and lets the store's end wait for calls to settle.
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

bool LibsecretKeychain::Call::settle(std::optional<std::string> answer, std::exception_ptr failure)
{
    {
        std::lock_guard lock(mutex);
        if (settled) {
            return false;
        }
        settled = true;
        value = std::move(answer);
        error = std::move(failure);
    }
    settledWakeup->resume();
    if (const auto running = worker.lock()) {
        std::lock_guard lock(running->mutex);
        running->changed.notify_all();
    }
    return true;
}

void LibsecretKeychain::Call::stop()
{
    watchdog.cancel();
    settle(std::nullopt, std::make_exception_ptr(CancellationError()));
    cancelOnWorker();
}

void LibsecretKeychain::Call::cancelOnWorker()
{
    if (const auto running = worker.lock(); running && cancellable != nullptr) {
        auto* toCancel = static_cast<GCancellable*>((secret().g_object_ref)(cancellable));
        running->post([toCancel] {
            secret().g_cancellable_cancel(toCancel);
            secret().g_object_unref(toCancel);
        });
    }
}

namespace {

// A Secret Service that tells its worker when it shows a prompt: from then on the call
// waits for the person, not for the service.
struct PromptWatchingService {
    SecretService parent;
};
struct PromptWatchingServiceClass {
    SecretServiceClass parentClass;
};

SecretServiceClass* serviceParentClass = nullptr;
constexpr const char* workerKey = "orvane-keychain-worker";

void promptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer userData)
{
    if (auto* worker = static_cast<LibsecretKeychain::Worker*>(
            secret().g_object_get_data(reinterpret_cast<GObject*>(self), workerKey))) {
        worker->showsPrompt();
    }
    serviceParentClass->prompt_async(self, prompt, returnType, cancellable, callback, userData);
}

void initPromptWatchingServiceClass(gpointer serviceClass, gpointer)
{
    serviceParentClass = static_cast<SecretServiceClass*>(secret().g_type_class_peek_parent(serviceClass));
    static_cast<SecretServiceClass*>(serviceClass)->prompt_async = promptAsync;
}

GType promptWatchingServiceType()
{
    static const GType type = secret().g_type_register_static_simple(
        secret().secret_service_get_type(), "OrvanePromptWatchingSecretService", sizeof(PromptWatchingServiceClass),
        initPromptWatchingServiceClass, sizeof(PromptWatchingService), nullptr, GTypeFlags(0));
    return type;
}

} // namespace

void LibsecretKeychain::Worker::withService(const std::shared_ptr<Call>& call, std::function<void(SecretService*)> next)
{
    if (service != nullptr) {
        next(service);
        return;
    }
    secret().secret_service_open(
        promptWatchingServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, call->cancellable, runCompletion,
        completionData([this, call, next = std::move(next)](GObject*, GAsyncResult* result) {
            GError* error = nullptr;
            SecretService* opened = secret().secret_service_open_finish(result, &error);
            if (opened == nullptr) {
                call->settle(std::nullopt, keyringError(error));
                endCall();
                return;
            }
            if (service == nullptr) {
                service = opened;
                secret().g_object_set_data(reinterpret_cast<GObject*>(service), workerKey, this);
                // The store bounds the waits for answers itself; a prompt
                // waits for the person.
                secret().g_dbus_proxy_set_default_timeout(reinterpret_cast<GDBusProxy*>(service), G_MAXINT);
            } else {
                secret().g_object_unref(opened);
            }
            next(service);
        }));
}

void LibsecretKeychain::Worker::beginCall(const std::shared_ptr<Call>& call)
{
    ++callsUnderWay;
    current = call;
}

void LibsecretKeychain::Worker::endCall()
{
    --callsUnderWay;
    current.reset();
    if (quitting && callsUnderWay == 0) {
        g_main_loop_quit(loop);
    }
}

void LibsecretKeychain::Worker::showsPrompt()
{
    const auto call = current;
    if (!call || QCoreApplication::instance() == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [call] { call->watchdog.cancel(); }, Qt::QueuedConnection);
}

void LibsecretKeychain::Worker::quitWhenIdle()
{
    quitting = true;
    if (callsUnderWay == 0) {
        g_main_loop_quit(loop);
    }
}

LibsecretKeychain::LibsecretKeychain(std::string service, Clock& clock)
    : KeychainCredentialStore(std::move(service)), clock_(clock), worker_(std::make_shared<Worker>())
{
    // libsecret and the libraries it brings are loaded by the first call, not here: while a
    // library loads, every other thread that starts a thread waits for it, and the program's
    // start makes threads.
    std::thread([worker = worker_] {
        g_main_context_push_thread_default(worker->context);
        g_main_loop_run(worker->loop);
        if (worker->service != nullptr) {
            secret().g_object_set_data(reinterpret_cast<GObject*>(worker->service), workerKey, nullptr);
            secret().g_object_unref(worker->service);
            worker->service = nullptr;
        }
        // GDBus frees the service's signal subscriptions from this context.
        while (g_main_context_iteration(worker->context, FALSE)) {}
        g_main_context_pop_thread_default(worker->context);
        std::lock_guard lock(worker->mutex);
        worker->ended = true;
        worker->changed.notify_all();
    }).detach();
}

LibsecretKeychain::~LibsecretKeychain()
{
    std::vector<std::shared_ptr<Call>> live;
    for (const auto& weak : calls_) {
        if (auto call = weak.lock()) {
            live.push_back(std::move(call));
        }
    }
    for (const auto& call : live) {
        call->watchdog.cancel();
        if (call->atExit == WriteAtExit::cancelled) {
            call->stop();
        }
    }
    {
        std::unique_lock lock(worker_->mutex);
        worker_->changed.wait_for(lock, credentialWriteAtExit, [&] {
            return std::ranges::all_of(live, [](const auto& call) { return call->isSettled(); });
        });
    }
    for (const auto& call : live) {
        call->stop();
    }
    worker_->post([worker = worker_.get()] { worker->quitWhenIdle(); });
    // A thread held up in a call is not waited for: the process may end around it.
    std::unique_lock lock(worker_->mutex);
    worker_->changed.wait_for(lock, std::chrono::milliseconds(250), [&] { return worker_->ended; });
}

std::shared_ptr<LibsecretKeychain::Call> LibsecretKeychain::begin(WriteAtExit atExit)
{
    std::erase_if(calls_, [](const auto& weak) { return weak.expired(); });
    auto call = std::make_shared<Call>(worker_, atExit);
    calls_.push_back(call);
    return call;
}

QCoro::Task<> LibsecretKeychain::watchForAnswer(Clock* clock, std::shared_ptr<Call> call)
{
    try {
        co_await clock->sleepUntil(clock->now() + answerTimeout, call->watchdog);
    } catch (const CancellationError&) {
        co_return;
    }
    if (call->settle(std::nullopt, std::make_exception_ptr(KeychainError::unanswered(int(answerTimeout.count()))))) {
        call->cancelOnWorker();
    }
}

QCoro::Task<std::optional<std::string>> LibsecretKeychain::finish(Clock* clock, std::shared_ptr<Call> call,
                                                                  CancellationToken cancellation)
{
    const CancellationRegistration registration = cancellation.onCancel([call] { call->stop(); });
    QCoro::Task<> watch = watchForAnswer(clock, call);
    co_await call->settledWakeup->wait();
    call->watchdog.cancel();
    // Ended here, so nothing of the call outlives it.
    co_await std::move(watch);
    std::lock_guard lock(call->mutex);
    if (call->error) {
        std::rethrow_exception(call->error);
    }
    co_return call->value;
}

void LibsecretKeychain::startOnWorker(const std::shared_ptr<Call>& call, std::optional<std::string> account,
                                      std::function<void(Worker*, SecretService*, GHashTable*)> operation)
{
    worker_->post([worker = worker_.get(), call, service = service(), account = std::move(account),
                   operation = std::move(operation)] {
        if (!LibsecretLibrary::load()) {
            call->settle(std::nullopt, std::make_exception_ptr(KeychainError::status(0, LibsecretLibrary::failure())));
            return;
        }
        worker->beginCall(call);
        worker->withService(call, [worker, service, account, operation](SecretService* secretService) {
            GHashTable* attributes = itemAttributes(service, account);
            operation(worker, secretService, attributes);
            g_hash_table_unref(attributes);
        });
    });
}

namespace {

// Searches the items of `attributes` without unlocking any and hands their paths to `found`;
// a search that fails settles the call with the keyring's error and ends it.
void searchItemPaths(LibsecretKeychain::Worker* worker, const std::shared_ptr<LibsecretKeychain::Call>& call,
                     SecretService* secretService, GHashTable* attributes, std::function<void(const ItemPaths&)> found)
{
    secret().secret_service_search_for_dbus_paths(
        secretService, credentialSchema(), attributes, call->cancellable, runCompletion,
        completionData([worker, call, secretService, found = std::move(found)](GObject*, GAsyncResult* result) {
            GError* error = nullptr;
            ItemPaths paths;
            if (!secret().secret_service_search_for_dbus_paths_finish(secretService, result, &paths.unlocked,
                                                                      &paths.locked, &error)) {
                call->settle(std::nullopt, keyringError(error));
                worker->endCall();
                return;
            }
            found(paths);
        }));
}

} // namespace

QCoro::Task<std::optional<std::string>> LibsecretKeychain::readItem(std::string account, CancellationToken cancellation)
{
    const auto call = begin(WriteAtExit::cancelled);
    startOnWorker(
        call, std::move(account), [call](Worker* worker, SecretService* secretService, GHashTable* attributes) {
            // A search that never unlocks: a locked item is reported as such, where a lookup
            // would answer "nothing" once the person dismissed its unlock prompt.
            searchItemPaths(
                worker, call, secretService, attributes, [worker, call, secretService](const ItemPaths& paths) {
                    if (paths.unlocked == nullptr || paths.unlocked[0] == nullptr) {
                        const bool locked = paths.locked != nullptr && paths.locked[0] != nullptr;
                        call->settle(std::nullopt, locked ? std::make_exception_ptr(KeychainError::locked()) : nullptr);
                        worker->endCall();
                        return;
                    }
                    // The binary read: a text read answers "nothing" for bytes that are not UTF-8.
                    secret().secret_service_get_secret_for_dbus_path(
                        secretService, paths.unlocked[0], call->cancellable, runCompletion,
                        completionData([worker, call, secretService](GObject*, GAsyncResult* result) {
                            GError* error = nullptr;
                            SecretValue* value =
                                secret().secret_service_get_secret_for_dbus_path_finish(secretService, result, &error);
                            if (error != nullptr) {
                                call->settle(std::nullopt, keyringError(error));
                            } else if (value == nullptr) {
                                // The item went between the search and the read.
                                call->settle(std::nullopt, nullptr);
                            } else {
                                gsize length = 0;
                                const gchar* bytes = secret().secret_value_get(value, &length);
                                call->settle(std::string(bytes, length), nullptr);
                                secret().secret_value_unref(value);
                            }
                            worker->endCall();
                        }));
                });
        });
    co_return co_await finish(&clock_, call, std::move(cancellation));
}

QCoro::Task<> LibsecretKeychain::unlockItems(CancellationToken cancellation)
{
    const auto call = begin(WriteAtExit::cancelled);
    startOnWorker(call, std::nullopt, [call](Worker* worker, SecretService* secretService, GHashTable* attributes) {
        searchItemPaths(worker, call, secretService, attributes, [worker, call, secretService](const ItemPaths& paths) {
            if (paths.locked == nullptr || paths.locked[0] == nullptr) {
                call->settle(std::nullopt, nullptr);
                worker->endCall();
                return;
            }
            // All of them in one call: the keyring asks once for their collection.
            secret().secret_service_unlock_dbus_paths(
                secretService, const_cast<const gchar**>(paths.locked), call->cancellable, runCompletion,
                completionData([worker, call, secretService](GObject*, GAsyncResult* result) {
                    GError* error = nullptr;
                    gchar** unlocked = nullptr;
                    // A dismissed prompt unlocks nothing and reports no error.
                    secret().secret_service_unlock_dbus_paths_finish(secretService, result, &unlocked, &error);
                    g_strfreev(unlocked);
                    call->settle(std::nullopt, error != nullptr ? keyringError(error) : nullptr);
                    worker->endCall();
                }));
        });
    });
    co_await finish(&clock_, call, std::move(cancellation));
}

QCoro::Task<> LibsecretKeychain::writeItem(std::string account, std::string data, WriteAtExit atExit,
                                           CancellationToken cancellation)
{
    const auto call = begin(atExit);
    std::string label = service() + " " + account;
    startOnWorker(call, std::move(account),
                  [call, label = std::move(label), data = std::move(data)](Worker* worker, SecretService* secretService,
                                                                           GHashTable* attributes) {
                      SecretValue* value = secret().secret_value_new(data.data(), gssize(data.size()), "text/plain");
                      secret().secret_service_store(
                          secretService, credentialSchema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                          value, call->cancellable, runCompletion,
                          completionData([worker, call, secretService](GObject*, GAsyncResult* result) {
                              GError* error = nullptr;
                              const gboolean stored =
                                  secret().secret_service_store_finish(secretService, result, &error);
                              call->settle(std::nullopt, stored && error == nullptr ? nullptr : keyringError(error));
                              worker->endCall();
                          }));
                      secret().secret_value_unref(value);
                  });
    co_await finish(&clock_, call, std::move(cancellation));
}

QCoro::Task<> LibsecretKeychain::removeItem(std::string account, CancellationToken cancellation)
{
    const auto call = begin(WriteAtExit::cancelled);
    startOnWorker(call, std::move(account),
                  [call](Worker* worker, SecretService* secretService, GHashTable* attributes) {
                      secret().secret_service_clear(
                          secretService, credentialSchema(), attributes, call->cancellable, runCompletion,
                          completionData([worker, call, secretService](GObject*, GAsyncResult* result) {
                              GError* error = nullptr;
                              // FALSE without an error means there was no item, which is what
                              // a delete wants.
                              secret().secret_service_clear_finish(secretService, result, &error);
                              call->settle(std::nullopt, error != nullptr ? keyringError(error) : nullptr);
                              worker->endCall();
                          }));
                  });
    co_await finish(&clock_, call, std::move(cancellation));
}
