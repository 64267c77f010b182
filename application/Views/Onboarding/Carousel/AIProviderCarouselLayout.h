#pragma once

#include "Domain/AIConnectionOption.h"

#include <array>
#include <optional>

// The ring arithmetic of the provider carousel: where each of the five connections stands for
// a selection and a horizontal shift (a drag in progress, or a spring still settling), how it
// looks there, and what a finished drag selects. Plain values, no widgets.
namespace AIProviderCarouselLayout {

inline constexpr int ringSize = 5;
// The distance between the centres of neighbouring cards at rest, in points.
inline constexpr double slotWidth = 150;
inline constexpr double cardWidth = 170;
inline constexpr double stageHeight = 112;
// A drag must travel further than this to step.
inline constexpr double stepThreshold = 42;
// A pointer that moves less than this from its press is a click.
inline constexpr double minimumDragDistance = 6;

// How one card looks at its displacement from the centre.
struct CardLook {
    AIConnectionOption option;
    // Horizontal distance of the card's centre from the stage's centre, in points.
    double displacement = 0;
    double scale = 1;
    double opacity = 1;
    double blurRadius = 0;
    // Higher draws on top.
    double stackingOrder = 10;

    bool operator==(const CardLook&) const = default;
};

// The option's place in the ring; an option outside it counts as the first.
int indexOf(AIConnectionOption option);
AIConnectionOption optionAt(int index);
AIConnectionOption previousOption(AIConnectionOption selection);
AIConnectionOption nextOption(AIConnectionOption selection);

// The signed number of slots from `from` to `to`, folded into −2 … 2.
int slotDistance(int from, int to);
// The look of a card `displacement` points from the centre.
CardLook look(AIConnectionOption option, double displacement);
// Every card, in ring order, for `selection` with every card moved by `shift` points.
std::array<CardLook, ringSize> cards(AIConnectionOption selection, double shift);

// How far a finished drag counts: its predicted end when that lies further out than where it
// was released, else where it was released.
double travel(double translation, double predictedTranslation);
// What a finished drag selects: the next option past −42, the previous past +42, else nothing.
// One step at most, however far it went.
std::optional<AIConnectionOption> selectionAfterDrag(AIConnectionOption selection, double translation,
                                                     double predictedTranslation);

} // namespace AIProviderCarouselLayout
