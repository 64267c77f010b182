#pragma once

#include "TarrowKit/TarrowAppearance.h"
#include "TarrowKit/TarrowScreen.h"

#include <QRect>

#include <functional>
#include <optional>

class QWidget;

class TarrowDragDestination;

// What a new panel window is built with.
struct TarrowPanelWindowSetup {
    TarrowScreen screen;
    // Global coordinates.
    QRect frame;
    std::optional<TarrowAppearance> appearance;
    // Receives the file drags over the window; it owns the window, so it outlives it.
    TarrowDragDestination* dragDestination = nullptr;
    // Builds the view the window shows, filling the given parent from its top; none leaves
    // the window empty.
    std::function<QWidget*(QWidget* parent)> makeRootView;
};
