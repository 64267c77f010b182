#pragma once

#include "DesignSystem/Loading/OrvaneLoadingElement.h"
#include "DesignSystem/Loading/OrvaneLoadingPalette.h"
#include "DesignSystem/Loading/OrvaneLoadingStyle.h"

#include <QRectF>

#include <vector>

class QPainter;

// One still frame of a loading style: a pure function of the style, the time in seconds and the
// palette, built as a short list of elements (back to front) and drawn centred in a 20 × 20 frame.
class OrvaneLoadingAnimation {
public:
    static constexpr double frameSide = 20;

    OrvaneLoadingAnimation(OrvaneLoadingStyle style, double time, const OrvaneLoadingPalette& palette);

    const std::vector<OrvaneLoadingElement>& elements() const { return elements_; }

    // Draws the frame centred in `box` (20 × 20 points at the painter's scale).
    void paint(QPainter& painter, const QRectF& box) const;

    // The time after which `style` looks the same again, in seconds.
    static double period(OrvaneLoadingStyle style);

private:
    std::vector<OrvaneLoadingElement> elements_;
};
