#pragma once

#include <QPointF>

#include <optional>

// Hover over the compact pill that arrived before the compact slots were measured.
struct TarrowCompactHoverAdmission {
    // The last active hover point seen while the slots were not yet measured.
    std::optional<QPointF> pendingActivePoint;

    bool operator==(const TarrowCompactHoverAdmission&) const = default;
};
