#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

class TarrowFrameClock;

// The carousel's previous or next button: a small chevron in a 24 × 20 rounded box that
// lightens under the pointer while enabled. A real button: it takes keyboard focus with Tab and
// answers Space.
class AIProviderCarouselArrow final : public TarrowEnvironmentButton {
public:
    enum class Direction { previous, next };

    AIProviderCarouselArrow(Direction direction, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    Direction direction() const { return direction_; }

    QSize sizeHint() const override { return {24, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction direction_;
};
