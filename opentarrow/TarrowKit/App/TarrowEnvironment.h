#pragma once

#include "Support/Published.h"
#include "TarrowKit/App/TarrowEnvironmentValues.h"

class QWidget;

// Holds the environment values of a widget subtree; views find it from any widget inside
// (the nearest one attached above them wins) and observe `values` to redraw when it changes.
// Must outlive the widgets it is attached to. Main thread only.
class TarrowEnvironment {
public:
    explicit TarrowEnvironment(TarrowEnvironmentValues initial = TarrowEnvironmentValues::defaults());
    TarrowEnvironment(const TarrowEnvironment&) = delete;
    TarrowEnvironment& operator=(const TarrowEnvironment&) = delete;

    // Makes `root` and everything inside it see this environment.
    void attachTo(QWidget* root);
    // The environment `view` is inside, or none.
    static TarrowEnvironment* of(const QWidget* view);

    Published<TarrowEnvironmentValues> values;
};
