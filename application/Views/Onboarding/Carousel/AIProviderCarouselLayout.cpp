#include "Views/Onboarding/Carousel/AIProviderCarouselLayout.h"

#include "Support/RawValue.h"

#include <algorithm>
#include <cmath>

namespace AIProviderCarouselLayout {

int indexOf(AIConnectionOption option)
{
    const auto& ring = EnumCases<AIConnectionOption>::values;
    const auto found = std::ranges::find(ring, option);
    return found == ring.end() ? 0 : static_cast<int>(found - ring.begin());
}

AIConnectionOption optionAt(int index)
{
    return EnumCases<AIConnectionOption>::values[static_cast<std::size_t>(((index % ringSize) + ringSize) % ringSize)];
}

AIConnectionOption previousOption(AIConnectionOption selection)
{
    return optionAt(indexOf(selection) - 1);
}

AIConnectionOption nextOption(AIConnectionOption selection)
{
    return optionAt(indexOf(selection) + 1);
}

int slotDistance(int from, int to)
{
    int distance = to - from;
    if (distance > 2) {
        distance -= ringSize;
    } else if (distance < -2) {
        distance += ringSize;
    }
    return distance;
}

CardLook look(AIConnectionOption option, double displacement)
{
    const double r = std::abs(displacement) / slotWidth;
    return CardLook{
        .option = option,
        .displacement = displacement,
        .scale = 1 - 0.14 * std::min(r, 1.0),
        .opacity = r < 2 ? 1 - 0.38 * std::min(r, 1.65) : 0,
        .blurRadius = 0.35 * std::min(r, 1.0),
        .stackingOrder = 10 - std::abs(displacement),
    };
}

std::array<CardLook, ringSize> cards(AIConnectionOption selection, double shift)
{
    const int selected = indexOf(selection);
    std::array<CardLook, ringSize> looks{};
    for (int index = 0; index < ringSize; ++index) {
        const double displacement = slotDistance(selected, index) * slotWidth + shift;
        looks[static_cast<std::size_t>(index)] = look(optionAt(index), displacement);
    }
    return looks;
}

double travel(double translation, double predictedTranslation)
{
    return std::abs(translation) < std::abs(predictedTranslation) ? predictedTranslation : translation;
}

std::optional<AIConnectionOption> selectionAfterDrag(AIConnectionOption selection, double translation,
                                                     double predictedTranslation)
{
    const double distance = travel(translation, predictedTranslation);
    if (distance < -stepThreshold) {
        return nextOption(selection);
    }
    if (distance > stepThreshold) {
        return previousOption(selection);
    }
    return std::nullopt;
}

} // namespace AIProviderCarouselLayout
