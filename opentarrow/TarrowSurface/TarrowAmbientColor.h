#pragma once

#include <QColor>

#include <optional>
#include <span>

// The colour hosted views ask the surface to paint behind the expanded content. Several views
// may set one: the last colour set in view order wins, and a view that sets none clears nothing.
struct TarrowAmbientColor {
    // What the surface sees when no view sets a colour.
    static std::optional<QColor> defaultValue() { return std::nullopt; }

    // The combined value after the next view in order, given the value of the views before it.
    static std::optional<QColor> combining(const std::optional<QColor>& current, const std::optional<QColor>& next)
    {
        return next ? next : current;
    }

    // The combined value of the views' colours, in view order.
    static std::optional<QColor> combined(std::span<const std::optional<QColor>> colorsInViewOrder)
    {
        std::optional<QColor> value = defaultValue();
        for (const auto& color : colorsInViewOrder) {
            value = combining(value, color);
        }
        return value;
    }
};
