#pragma once

#include <QPointF>

#include <cstdint>
#include <deque>

// One press on the carousel stage followed through to its release: it becomes a drag once the
// pointer has moved 6 points from the press, and then reports its horizontal translation and
// where it would end if the pointer kept its pace. That predicted end is the translation plus
// the pointer's speed over its last 80 ms, carried on for a quarter of a second; a pointer that
// rested before the release has no speed left. Times are the input events' own, in ms.
class AIProviderCarouselDrag {
public:
    static constexpr std::uint64_t velocityWindowMs = 80;
    static constexpr double predictionSeconds = 0.25;

    void begin(QPointF position, std::uint64_t timestampMs);
    // Returns whether the press is a drag now.
    bool move(QPointF position, std::uint64_t timestampMs);

    bool isPressed() const { return pressed_; }
    bool isDragging() const { return dragging_; }
    double translation() const { return last_.x() - start_.x(); }
    // Points per second over the last 80 ms before `nowMs`.
    double velocity(std::uint64_t nowMs) const;
    double predictedTranslation(std::uint64_t releaseMs) const;
    void end();

private:
    struct Sample {
        std::uint64_t timestampMs;
        double x;
    };

    QPointF start_;
    QPointF last_;
    bool pressed_ = false;
    bool dragging_ = false;
    std::deque<Sample> samples_;
};
