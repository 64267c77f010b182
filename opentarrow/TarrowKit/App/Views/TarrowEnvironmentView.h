#pragma once

#include "TarrowKit/App/TarrowEnvironmentValues.h"

#include <QWidget>

// A view drawn from the environment values of its subtree: it reads them when it paints and
// measures, and repaints and re-measures whenever the values it sees change.
class TarrowEnvironmentView : public QWidget {
public:
    explicit TarrowEnvironmentView(QWidget* parent = nullptr);

    TarrowEnvironmentValues environment() const { return TarrowEnvironmentValues::of(this); }
};
