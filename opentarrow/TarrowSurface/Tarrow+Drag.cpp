/*
 * Opens the panel for a file drag and puts it back afterwards. Entry records the state the panel
 * had, and leaving or dropping ends the session, which returns to that state unless the host
 * accepted the files. The session and the published drag flag change together in setDragSession.
 */
#include "TarrowSurface/Tarrow.h"

#include <string>

Qt::DropAction Tarrow::tarrowPanelDraggingEntered(const std::vector<QUrl>&)
{
    // A repeated entry must not record again: the state would by then be expanded, and the way
    // back to compact or hidden would be lost.
    if (dragSession_.isActive()) {
        return Qt::CopyAction;
    }
    const TarrowState stateBeforeEntry = state_();
    setDragSession(DragSession::active(stateBeforeEntry));
    if (stateBeforeEntry != TarrowState::expanded) {
        startTransitionOnCurrentScreen(TarrowState::expanded);
    }
    return Qt::CopyAction;
}

void Tarrow::tarrowPanelDraggingExited()
{
    endDragSession(true);
}

bool Tarrow::tarrowPanelPerformDrop(const std::vector<QUrl>& urls)
{
    bool handled = false;
    if (onFileDrop_) {
        std::vector<std::string> fileURLs;
        fileURLs.reserve(urls.size());
        for (const auto& url : urls) {
            fileURLs.push_back(url.toEncoded().toStdString());
        }
        // Called through a copy, so the handler may replace itself while it runs.
        const FileDropHandler handler = onFileDrop_;
        handled = handler(fileURLs);
    }
    // With no handler set the drop counts as refused, and the earlier state returns.
    endDragSession(!handled);
    return handled;
}

void Tarrow::setDragSession(DragSession session)
{
    dragSession_ = session;
    const bool active = dragSession_.isActive();
    if (active && !isDragInFlight_()) {
        noteCompactActivity();
    }
    if (active != isDragInFlight_()) {
        isDragInFlight_ = active;
    }
}

void Tarrow::endDragSession(bool restorePriorState)
{
    if (!dragSession_.isActive()) {
        return;
    }
    // Read before the session is replaced by the idle one below.
    const TarrowState stateBeforeEntry = *dragSession_.stateBeforeEntry;
    setDragSession(DragSession::idle());
    if (restorePriorState) {
        restoreStateAfterDrag(stateBeforeEntry);
    }
}

void Tarrow::restoreStateAfterDrag(TarrowState state)
{
    switch (state) {
    case TarrowState::expanded: return;
    case TarrowState::compact: startTransitionOnCurrentScreen(TarrowState::compact); return;
    case TarrowState::hidden:
        runTransition([](Tarrow& tarrow, int generation, CancellationToken token) {
            return tarrow._hide(generation, std::move(token));
        });
        return;
    }
}
