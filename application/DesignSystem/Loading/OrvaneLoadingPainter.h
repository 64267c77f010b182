#pragma once

#include "DesignSystem/Loading/OrvaneLoadingElement.h"

#include <QPointF>

#include <vector>

class QPainter;

// Draws the elements of a loading frame, back to front, centred on `centre`. Glows and blurs are
// drawn through one small reused buffer at the device's pixel scale. Main thread only.
namespace OrvaneLoadingPainter {

void paint(QPainter& painter, const std::vector<OrvaneLoadingElement>& elements, QPointF centre);

} // namespace OrvaneLoadingPainter
