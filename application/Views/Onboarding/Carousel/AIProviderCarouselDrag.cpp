#include "Views/Onboarding/Carousel/AIProviderCarouselDrag.h"

#include "Views/Onboarding/Carousel/AIProviderCarouselLayout.h"

#include <cmath>

void AIProviderCarouselDrag::begin(QPointF position, std::uint64_t timestampMs)
{
    start_ = position;
    last_ = position;
    pressed_ = true;
    dragging_ = false;
    samples_.clear();
    samples_.push_back({timestampMs, position.x()});
}

bool AIProviderCarouselDrag::move(QPointF position, std::uint64_t timestampMs)
{
    if (!pressed_) {
        return false;
    }
    last_ = position;
    samples_.push_back({timestampMs, position.x()});
    while (samples_.size() > 2 && samples_.front().timestampMs + 4 * velocityWindowMs < timestampMs) {
        samples_.pop_front();
    }
    if (!dragging_) {
        const QPointF moved = position - start_;
        dragging_ = std::hypot(moved.x(), moved.y()) >= AIProviderCarouselLayout::minimumDragDistance;
    }
    return dragging_;
}

double AIProviderCarouselDrag::velocity(std::uint64_t nowMs) const
{
    const std::uint64_t windowStart = nowMs > velocityWindowMs ? nowMs - velocityWindowMs : 0;
    const Sample* first = nullptr;
    const Sample* last = nullptr;
    for (const Sample& sample : samples_) {
        if (sample.timestampMs < windowStart || sample.timestampMs > nowMs) {
            continue;
        }
        if (!first) {
            first = &sample;
        }
        last = &sample;
    }
    if (!first || last->timestampMs == first->timestampMs) {
        return 0;
    }
    return (last->x - first->x) * 1000.0 / static_cast<double>(last->timestampMs - first->timestampMs);
}

double AIProviderCarouselDrag::predictedTranslation(std::uint64_t releaseMs) const
{
    return translation() + velocity(releaseMs) * predictionSeconds;
}

void AIProviderCarouselDrag::end()
{
    pressed_ = false;
    dragging_ = false;
    samples_.clear();
}
