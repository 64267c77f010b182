#pragma once

#include "Domain/AIConnectionOption.h"

#include <QWidget>

#include <functional>

class AIProviderCarouselNavigation;
class AIProviderCarouselStage;
class TarrowFrameClock;

// The five connections on a ring that never ends: the chosen one in the centre, its
// neighbours smaller and fainter on either side, the arrows and dots under them. Dragging the
// stage, clicking a card, an arrow or a dot chooses; the carousel only reports the choice
// through `onSelect` and shows whatever `setSelection` gives it, springing (response 0.31,
// damping 0.87) to each new choice, or jumping when the desktop asks for reduced motion.
class AIProviderCarousel final : public QWidget {
public:
    AIProviderCarousel(TarrowFrameClock& frameClock, AIConnectionOption selection, QWidget* parent = nullptr);

    AIConnectionOption selection() const;
    void setSelection(AIConnectionOption selection);
    void setOnSelect(std::function<void(AIConnectionOption)> onSelect) { onSelect_ = std::move(onSelect); }

    AIProviderCarouselStage* stage() const { return stage_; }
    AIProviderCarouselNavigation* navigation() const { return navigation_; }

private:
    void select(AIConnectionOption option);

    AIProviderCarouselStage* stage_;
    AIProviderCarouselNavigation* navigation_;
    std::function<void(AIConnectionOption)> onSelect_;
};
