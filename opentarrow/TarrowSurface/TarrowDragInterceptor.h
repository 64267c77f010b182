#pragma once

#include <QObject>

class QDragMoveEvent;
class QDropEvent;
class TarrowDragDestination;

// Takes the file drags over the whole panel before any hosted widget sees them, as an
// event filter on the object that receives the panel's drag events first (its native
// window), and forwards them to a destination:
//
// - entering and every movement: without URLs, or without a destination, the drag is
//   refused (no operation) and the destination hears nothing; otherwise the drag gets the
//   action the destination answers;
// - leaving: the destination hears that the drag is gone;
// - dropping: without URLs or destination the drop is refused; otherwise the destination's
//   answer decides. The end of the drag operation counts as leaving too, so the destination
//   hears an exit after every drop.
//
// Drags carry their URLs as "text/uri-list". Mouse, wheel and hover events pass through
// untouched. Main thread only.
class TarrowDragInterceptor final : public QObject {
public:
    // A null destination refuses every drag. The destination owns the panel, so it outlives
    // this filter.
    explicit TarrowDragInterceptor(TarrowDragDestination* destination, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleDragOver(QDragMoveEvent& event);
    void handleDrop(QDropEvent& event);

    TarrowDragDestination* destination_;
};
