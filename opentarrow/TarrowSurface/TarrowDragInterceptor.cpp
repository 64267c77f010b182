/*
 * Swallows the drag events of the object it is installed on and turns them into calls on one
 * destination. Moves and drops first reduce the mime data to a URL list, and an empty list or a
 * null destination ends in refusal. The destination's answer is written back into the event. Other
 * event types pass on to their normal receiver.
 */
#include "TarrowSurface/TarrowDragInterceptor.h"

#include "TarrowSurface/TarrowDragDestination.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>
#include <vector>

namespace {

// The drag's URLs, all of them, when it carries at least one file; none otherwise.
std::vector<QUrl> draggedURLs(const QMimeData* mimeData)
{
    if (!mimeData || !mimeData->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = mimeData->urls();
    // One file is enough: a file dragged with a web link yields both URLs, two web links yield
    // none.
    if (std::ranges::none_of(urls, [](const QUrl& url) { return url.isLocalFile(); })) {
        return {};
    }
    return {urls.begin(), urls.end()};
}

void refuse(QDropEvent& event)
{
    // The action and the accepted flag are separate state in the event, so both are reset.
    event.setDropAction(Qt::IgnoreAction);
    event.ignore();
}

} // namespace

TarrowDragInterceptor::TarrowDragInterceptor(TarrowDragDestination* destination, QObject* parent)
    : QObject(parent), destination_(destination)
{
}

bool TarrowDragInterceptor::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both types.
    case QEvent::DragMove: handleDragOver(static_cast<QDragMoveEvent&>(*event)); return true;
    case QEvent::DragLeave:
        if (destination_) {
            destination_->tarrowPanelDraggingExited();
        }
        return true;
    case QEvent::Drop:
        handleDrop(static_cast<QDropEvent&>(*event));
        // Sent after the drop is handled, so the destination still has its drag state while it
        // takes the URLs; a refused drop ends here too.
        if (destination_) {
            destination_->tarrowPanelDraggingExited();
        }
        return true;
    default: return false;
    }
}

void TarrowDragInterceptor::handleDragOver(QDragMoveEvent& event)
{
    const std::vector<QUrl> urls = draggedURLs(event.mimeData());
    if (urls.empty() || !destination_) {
        refuse(event);
        return;
    }
    const Qt::DropAction action = destination_->tarrowPanelDraggingEntered(urls);
    event.setDropAction(action);
    event.setAccepted(action != Qt::IgnoreAction);
}

void TarrowDragInterceptor::handleDrop(QDropEvent& event)
{
    const std::vector<QUrl> urls = draggedURLs(event.mimeData());
    if (urls.empty() || !destination_) {
        refuse(event);
        return;
    }
    if (destination_->tarrowPanelPerformDrop(urls)) {
        event.accept();
    } else {
        refuse(event);
    }
}
