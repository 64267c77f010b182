#pragma once

#include "Domain/PreparedContent.h"
#include "Domain/PreparedContentContext.h"
#include "Domain/PreparedContentEvent.h"
#include "Services/FileContentPreparationService.h"
#include "Support/CancellationToken.h"
#include "Support/LifetimeGuard.h"
#include "Support/Uuid.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Runs the preparation of copied files or image data into source text, one at a time,
// and reports it through `onEvent`: `Preparing` at once, then `Ready` or `Failed` (with
// the failure's sentence). A newer preparation or `cancel()` silences the older one
// completely, whatever it produces later; cancellation is never reported. Main thread only.
class ContentPreparationCoordinator {
public:
    // A preparation's work: the content, or a failure; stops with CancellationError once
    // the token is cancelled.
    using Operation = std::function<QCoro::Task<PreparedContent>(CancellationToken token)>;

    explicit ContentPreparationCoordinator(FileContentPreparationService service);
    // Cancels the current preparation and waits for the file read under way, so that no
    // background thread of it outlives the services it reads for.
    ~ContentPreparationCoordinator();
    ContentPreparationCoordinator(const ContentPreparationCoordinator&) = delete;
    ContentPreparationCoordinator& operator=(const ContentPreparationCoordinator&) = delete;

    std::function<void(const PreparedContentEvent&)> onEvent;

    // Stops the current preparation, if any; it reports nothing more.
    void cancel();

    // Prepares copied files ("file://" URLs); returns at once.
    void prepareFiles(std::vector<std::string> fileURLs, PreparedContentContext context);
    // Prepares copied image data of the clipboard's MIME type; returns at once. The
    // content is the AI's text without a label, of content type image.
    void prepareImage(std::string bytes, std::string typeIdentifier, PreparedContentContext context);

    // Starts `operation` as the current preparation: cancels the previous one, reports
    // `Preparing` now, and starts the work on the next turn of the event loop.
    void run(PreparedContentContext context, Operation operation);

    bool isPreparing() const { return preparationToken_.has_value(); }
    // Preparations whose work has not ended yet, replaced and cancelled ones included: their work
    // runs on to its end, reporting nothing.
    int unfinishedPreparations() const { return *unfinished_; }

private:
    static QCoro::Task<> runPreparation(ContentPreparationCoordinator* coordinator, LifetimeGuard::Watcher watcher,
                                        std::shared_ptr<int> unfinished, Uuid token, CancellationToken cancellation,
                                        PreparedContentContext context, Operation operation);
    static QCoro::Task<PreparedContent> imageContent(std::shared_ptr<FileContentPreparationService> service,
                                                     std::string bytes, std::string typeIdentifier,
                                                     OrvaneGenerationMetadata generationMetadata,
                                                     CancellationToken token);
    void send(const PreparedContentEvent& event);
    void clearPreparation(Uuid token);

    // Shared with the work of a preparation, which may end after the coordinator.
    std::shared_ptr<FileContentPreparationService> service_;
    std::optional<CancellationToken> preparationTask_;
    std::optional<Uuid> preparationToken_;
    // Shared with the work of each preparation, which counts itself out when it ends.
    std::shared_ptr<int> unfinished_ = std::make_shared<int>(0);
    LifetimeGuard lifetime_;
};
