#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QColor>

class TarrowFrameClock;

// The small indeterminate progress spinner: a ring of spokes whose brightest spoke walks round
// once a second, drawn from the frame clock's time so every spinner on screen turns in step.
// While shown it takes frames from the frame clock only as a spoke takes the lead (eight times a
// second, on frames that other animations share) and repaints then.
// Size (points, square) and colour are parameters; an invalid colour draws in the secondary
// text colour of its window's theme (the panel's secondary label colour inside the panel).
class OrvaneSpinner final : public TarrowEnvironmentView {
public:
    static constexpr int spokeCount = 8;

    OrvaneSpinner(TarrowFrameClock& frameClock, double size, QColor color = {}, QWidget* parent = nullptr);
    ~OrvaneSpinner() override;

    void setColor(QColor color);
    // The brightest spoke `seconds` into the frame clock's time.
    static int leadingSpoke(double seconds);
    bool isAnimating() const { return turning_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TarrowFrameClock& frameClock_;
    double size_;
    QColor color_;
    int currentSpoke() const;
    void stopTurning();

    int paintedSpoke_ = -1;
    bool turning_ = false;
    Subscription frames_;
};
