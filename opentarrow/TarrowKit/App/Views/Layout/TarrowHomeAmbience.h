#pragma once

#include "TarrowSurface/TarrowHostedContext.h"

#include <QColor>

#include <optional>

// Publishes `color` as the ambient colour the panel paints behind the chrome while `view` is in
// the expanded content; none withdraws it.
inline void tarrowHomeAmbience(QWidget* view, std::optional<QColor> color)
{
    TarrowHostedContext::setAmbientColor(view, std::move(color));
}
