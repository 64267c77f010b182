#pragma once

#include "Domain/AIConnectionOption.h"

#include <QWidget>

#include <array>
#include <functional>

class AIProviderCarouselArrow;
class AIProviderCarouselDot;
class TarrowFrameClock;

// The row under the carousel, 22 points high: the previous arrow, one dot per connection, the
// next arrow. Every control is a focusable button; each reports the option it chooses.
class AIProviderCarouselNavigation final : public QWidget {
public:
    AIProviderCarouselNavigation(TarrowFrameClock& frameClock, AIConnectionOption selection, QWidget* parent = nullptr);

    void setSelection(AIConnectionOption selection, bool animated);
    void setOnSelect(std::function<void(AIConnectionOption)> onSelect) { onSelect_ = std::move(onSelect); }

    AIProviderCarouselArrow* previousArrow() const { return previous_; }
    AIProviderCarouselArrow* nextArrow() const { return next_; }
    AIProviderCarouselDot* dot(AIConnectionOption option) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutControls();
    void choose(AIConnectionOption option);

    AIConnectionOption selection_;
    AIProviderCarouselArrow* previous_;
    AIProviderCarouselArrow* next_;
    std::array<AIProviderCarouselDot*, 5> dots_{};
    std::function<void(AIConnectionOption)> onSelect_;
};
