#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowEnvironmentValues.h"

#include <QWidget>

// A view drawn from the environment values of its subtree: it reads them when it paints and
// measures, and repaints and re-measures whenever they change or it moves to another subtree.
class TarrowEnvironmentView : public QWidget {
public:
    explicit TarrowEnvironmentView(QWidget* parent = nullptr);

    TarrowEnvironmentValues environment() const { return TarrowEnvironmentValues::of(this); }

protected:
    bool event(QEvent* event) override;

private:
    void followEnvironment();

    const void* followed_ = nullptr;
    Subscription subscription_;
};
