#include "Views/Onboarding/Carousel/AIProviderCarouselNavigation.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselArrow.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselDot.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselLayout.h"

#include <cmath>

namespace {

using namespace AIProviderCarouselLayout;

constexpr int rowHeight = 22;
constexpr double rowSpacing = 10;
constexpr double dotSpacing = 5;

} // namespace

AIProviderCarouselNavigation::AIProviderCarouselNavigation(TarrowFrameClock& frameClock, AIConnectionOption selection,
                                                           QWidget* parent)
    : QWidget(parent), selection_(selection),
      previous_(new AIProviderCarouselArrow(AIProviderCarouselArrow::Direction::previous, frameClock, this)),
      next_(new AIProviderCarouselArrow(AIProviderCarouselArrow::Direction::next, frameClock, this))
{
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QWidget::setTabOrder(previous_, next_);
    QWidget* before = previous_;
    for (int index = 0; index < ringSize; ++index) {
        const AIConnectionOption option = optionAt(index);
        auto* dot = new AIProviderCarouselDot(option, option == selection_, frameClock, this);
        dot->setOnResize([this] { layOutControls(); });
        connect(dot, &QAbstractButton::clicked, this, [this, option] { choose(option); });
        dots_[static_cast<std::size_t>(index)] = dot;
        QWidget::setTabOrder(before, dot);
        before = dot;
    }
    QWidget::setTabOrder(before, next_);
    connect(previous_, &QAbstractButton::clicked, this, [this] { choose(previousOption(selection_)); });
    connect(next_, &QAbstractButton::clicked, this, [this] { choose(nextOption(selection_)); });
    layOutControls();
}

AIProviderCarouselDot* AIProviderCarouselNavigation::dot(AIConnectionOption option) const
{
    return dots_[static_cast<std::size_t>(indexOf(option))];
}

void AIProviderCarouselNavigation::setSelection(AIConnectionOption selection, bool animated)
{
    if (selection == selection_) {
        return;
    }
    selection_ = selection;
    const bool moves = animated && !TarrowMotionPreference::shared().reduceMotion();
    for (AIProviderCarouselDot* dot : dots_) {
        dot->setCurrent(dot->option() == selection_, moves);
    }
    layOutControls();
}

void AIProviderCarouselNavigation::choose(AIConnectionOption option)
{
    if (option == selection_) {
        return;
    }
    if (onSelect_) {
        onSelect_(option);
    }
}

QSize AIProviderCarouselNavigation::sizeHint() const
{
    double dotsWidth = 0;
    for (const AIProviderCarouselDot* dot : dots_) {
        dotsWidth += dot->capsuleWidth();
    }
    dotsWidth += dotSpacing * (ringSize - 1);
    return QSize(static_cast<int>(std::ceil(24 + rowSpacing + dotsWidth + rowSpacing + 24)), rowHeight);
}

void AIProviderCarouselNavigation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutControls();
}

void AIProviderCarouselNavigation::layOutControls()
{
    const double margin = AIProviderCarouselDot::hitMargin;
    double x = (width() - sizeHint().width()) / 2.0;
    previous_->move(static_cast<int>(std::round(x)), (rowHeight - previous_->height()) / 2);
    x += 24 + rowSpacing;
    for (AIProviderCarouselDot* dot : dots_) {
        const double capsule = dot->capsuleWidth();
        dot->setGeometry(
            QRectF(x - margin, rowHeight / 2.0 - 2 - margin, capsule + 2 * margin, 4 + 2 * margin).toAlignedRect());
        x += capsule + dotSpacing;
    }
    x += rowSpacing - dotSpacing;
    next_->move(static_cast<int>(std::round(x)), (rowHeight - next_->height()) / 2);
}
