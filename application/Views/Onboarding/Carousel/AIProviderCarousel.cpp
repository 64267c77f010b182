#include "Views/Onboarding/Carousel/AIProviderCarousel.h"

#include "Views/Onboarding/Carousel/AIProviderCarouselNavigation.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselStage.h"

#include <QVBoxLayout>

AIProviderCarousel::AIProviderCarousel(TarrowFrameClock& frameClock, AIConnectionOption selection, QWidget* parent)
    : QWidget(parent), stage_(new AIProviderCarouselStage(frameClock, selection, this)),
      navigation_(new AIProviderCarouselNavigation(frameClock, selection, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(stage_);
    layout->addWidget(navigation_);
    stage_->setOnSelect([this](AIConnectionOption option) { select(option); });
    navigation_->setOnSelect([this](AIConnectionOption option) { select(option); });
}

AIConnectionOption AIProviderCarousel::selection() const
{
    return stage_->selection();
}

void AIProviderCarousel::setSelection(AIConnectionOption selection)
{
    stage_->setSelection(selection, true);
    navigation_->setSelection(selection, true);
}

void AIProviderCarousel::select(AIConnectionOption option)
{
    setSelection(option);
    if (onSelect_) {
        onSelect_(option);
    }
}
