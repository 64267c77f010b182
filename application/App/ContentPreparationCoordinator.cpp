/*
 * Turns a request to prepare files or an image into a cancellable coroutine whose outcome comes
 * back as events. Each request is wrapped in an operation and handed to run(), which makes it
 * current by storing a fresh token, sends Preparing and starts the work detached. runPreparation()
 * awaits the operation and compares its token with the stored one before it reports. Since the
 * work can outlast the coordinator, it shares the service and the counter, and checks the lifetime
 * watcher before it touches the coordinator.
 */
#include "App/ContentPreparationCoordinator.h"

#include "AI/OrvaneErrorDescription.h"
#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"

ContentPreparationCoordinator::ContentPreparationCoordinator(FileContentPreparationService service)
    : service_(std::make_shared<FileContentPreparationService>(std::move(service)))
{
}

ContentPreparationCoordinator::~ContentPreparationCoordinator()
{
    // Cancelled first, so that the wait below is for work already told to stop.
    cancel();
    service_->waitForBlockingWork();
}

void ContentPreparationCoordinator::cancel()
{
    if (preparationTask_) {
        preparationTask_->cancel();
    }
    preparationTask_.reset();
    // Emptying the token is what silences the old work: an empty optional equals no Uuid, so the
    // comparison in runPreparation() fails even when the operation ignores the cancellation.
    preparationToken_.reset();
}

void ContentPreparationCoordinator::prepareFiles(std::vector<std::string> fileURLs, PreparedContentContext context)
{
    auto metadata = context.generationMetadata;
    run(std::move(context),
        [service = service_, fileURLs = std::move(fileURLs), metadata = std::move(metadata)](CancellationToken token) {
            return service->prepareFiles(fileURLs, metadata, std::move(token));
        });
}

void ContentPreparationCoordinator::prepareImage(std::string bytes, std::string typeIdentifier,
                                                 PreparedContentContext context)
{
    auto metadata = context.generationMetadata;
    run(std::move(context), [service = service_, bytes = std::move(bytes), typeIdentifier = std::move(typeIdentifier),
                             metadata = std::move(metadata)](CancellationToken token) {
        return imageContent(service, bytes, typeIdentifier, metadata, std::move(token));
    });
}

QCoro::Task<PreparedContent>
ContentPreparationCoordinator::imageContent(std::shared_ptr<FileContentPreparationService> service, std::string bytes,
                                            std::string typeIdentifier, OrvaneGenerationMetadata generationMetadata,
                                            CancellationToken token)
{
    auto text = co_await service->prepareImageText(std::move(bytes), std::move(typeIdentifier),
                                                   std::move(generationMetadata), std::move(token));
    co_return PreparedContent{.text = std::move(text), .skippedFileNames = {}, .contentType = CopiedContentType::image};
}

void ContentPreparationCoordinator::run(PreparedContentContext context, Operation operation)
{
    cancel();
    const auto token = Uuid::random();
    const CancellationToken cancellation;
    preparationToken_ = token;
    preparationTask_ = cancellation;
    ++*unfinished_;
    send(PreparedContentEvent{PreparedContentEvent::Preparing{context}});
    // The captures are handed on as by-value parameters of a static coroutine, so they live in its
    // frame and do not depend on this lambda.
    startDetached([coordinator = this, watcher = lifetime_.watcher(), unfinished = unfinished_, token, cancellation,
                   context = std::move(context), operation = std::move(operation)] {
        return runPreparation(coordinator, watcher, unfinished, token, cancellation, context, operation);
    });
}

QCoro::Task<> ContentPreparationCoordinator::runPreparation(ContentPreparationCoordinator* coordinator,
                                                            LifetimeGuard::Watcher watcher,
                                                            std::shared_ptr<int> unfinished, Uuid token,
                                                            CancellationToken cancellation,
                                                            PreparedContentContext context, Operation operation)
{
    // Counts down whichever way the coroutine ends, early returns included, and through the shared
    // integer even when the coordinator is gone.
    struct CountedOut {
        std::shared_ptr<int> unfinished;
        ~CountedOut() { --*unfinished; }
    } const countedOut{std::move(unfinished)};
    if (!watcher.isAlive()) {
        co_return;
    }
    std::optional<PreparedContent> content;
    std::exception_ptr failure;
    try {
        content = co_await operation(cancellation);
        // An operation may finish despite a cancellation; this turns its content into a
        // cancellation too.
        cancellation.throwIfCancelled();
    } catch (...) {
        // The throw above can come after the content was stored; left in place, it would be
        // reported as Ready.
        content.reset();
        failure = std::current_exception();
    }
    if (!watcher.isAlive()) {
        co_return;
    }

    bool cancelled = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancellationError&) {
            cancelled = true;
        } catch (...) {
        }
    }
    // Only the current preparation may report; a replaced one leaves its successor alone.
    if (coordinator->preparationToken_ != token) {
        co_return;
    }
    if (content) {
        coordinator->send(PreparedContentEvent{PreparedContentEvent::Ready{std::move(*content), context}});
    } else if (!cancelled) {
        coordinator->send(PreparedContentEvent{PreparedContentEvent::Failed{orvaneErrorDescription(failure), context}});
    }
    // The handler may have destroyed the coordinator. Clearing comes after the event, so
    // isPreparing() is still true while the handler runs.
    if (watcher.isAlive()) {
        coordinator->clearPreparation(token);
    }
}

void ContentPreparationCoordinator::send(const PreparedContentEvent& event)
{
    if (onEvent) {
        // A copy is called, so that a handler replacing onEvent does not destroy the function it
        // is running in.
        const auto handler = onEvent;
        handler(event);
    }
}

void ContentPreparationCoordinator::clearPreparation(Uuid token)
{
    // The event handler may have started another preparation meanwhile.
    if (preparationToken_ == token) {
        preparationToken_.reset();
        preparationTask_.reset();
    }
}
