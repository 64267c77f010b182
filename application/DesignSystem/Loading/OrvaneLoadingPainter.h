#pragma once

#include "DesignSystem/Loading/OrvaneLoadingElement.h"

#include <QPointF>

#include <vector>

class QPainter;

// Draws the elements of a loading frame, back to front, centred on `centre`. Glows and blurs are
// drawn through one small reused buffer at the device's pixel scale, and the last few blurred
// layers are kept: a shape that does not change from frame to frame is blurred once. Main
// thread only.
namespace OrvaneLoadingPainter {

void paint(QPainter& painter, const std::vector<OrvaneLoadingElement>& elements, QPointF centre);

// Lets go of the kept blurred layers; the next frame blurs every layer again.
void discardKeptLayers();

} // namespace OrvaneLoadingPainter
