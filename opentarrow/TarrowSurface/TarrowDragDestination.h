#pragma once

#include <QUrl>

#include <Qt>

#include <vector>

// Receives the file drags that pass over the panel window. Main thread only.
class TarrowDragDestination {
public:
    virtual ~TarrowDragDestination() = default;

    // A drag carrying at least one URL is over the panel; called again for every movement.
    virtual Qt::DropAction tarrowPanelDraggingEntered(const std::vector<QUrl>& urls) = 0;
    // The drag left the panel or the drag operation ended (also right after a drop).
    virtual void tarrowPanelDraggingExited() = 0;
    // The URLs were dropped; answers whether they were taken.
    virtual bool tarrowPanelPerformDrop(const std::vector<QUrl>& urls) = 0;
};
