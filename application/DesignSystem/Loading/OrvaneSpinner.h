#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/OrvaneViewContext.h"

#include <QColor>

// The small indeterminate progress spinner: a ring of spokes whose brightest spoke walks round
// once a second, drawn from the wall-clock date so every spinner on screen turns in step. It
// asks the frame clock for frames only while shown and repaints only when a spoke changes.
// Size (points, square) and colour are parameters; an invalid colour draws in the theme's
// secondary label colour.
class OrvaneSpinner final : public TarrowEnvironmentView {
public:
    static constexpr int spokeCount = 8;

    OrvaneSpinner(const OrvaneViewContext& context, double size, QColor color = {}, QWidget* parent = nullptr);

    void setColor(QColor color);
    // The brightest spoke at `secondsSinceReferenceDate`.
    static int leadingSpoke(double secondsSinceReferenceDate);
    bool isAnimating() const { return animating_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OrvaneViewContext context_;
    double size_;
    QColor color_;
    int paintedSpoke_ = -1;
    bool animating_ = false;
    Subscription frames_;
};
