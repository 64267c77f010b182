#pragma once

#include <QBrush>
#include <QColor>
#include <QPointF>

#include <optional>
#include <variant>

// What the surface paints behind its chrome and behind the attached accessory card: a blurred
// desktop material with optional darkening, a plain colour, or a glass look. Numbers compare
// exactly; values of different cases are never equal.
struct TarrowBackdrop {
    // The desktop material to blur, by number; sidebar serves the translucent style, hudWindow the drawn glass.
    enum class Material : int { sidebar = 7, hudWindow = 13 };
    // What the material blurs.
    enum class BlendingMode : int { behindWindow = 0, withinWindow = 1 };

    struct Vibrancy {
        Material material = Material::sidebar;
        BlendingMode blendingMode = BlendingMode::behindWindow;
        // Opacity of a black layer over the material; 0 or less draws no layer.
        double darkenOpacity = 0;

        bool operator==(const Vibrancy&) const = default;
    };

    struct Solid {
        QColor color;

        bool operator==(const Solid&) const = default;
    };

    struct LiquidGlass {
        // A gradient laid over the glass, between points in unit coordinates of the drawn area
        // ((0, 0) top leading, (1, 1) bottom trailing).
        struct Shading {
            QGradientStops gradient;
            QPointF startPoint;
            QPointF endPoint;

            // Two stops of the one colour, from the top centre to the bottom centre.
            static Shading uniform(const QColor& color)
            {
                return {{{0.0, color}, {1.0, color}}, QPointF(0.5, 0), QPointF(0.5, 1)};
            }

            bool operator==(const Shading& other) const
            {
                return gradient == other.gradient && exactlyEqual(startPoint, other.startPoint)
                       && exactlyEqual(endPoint, other.endPoint);
            }

        private:
            // QPointF's own equality is fuzzy.
            static bool exactlyEqual(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }
        };

        // Absent, or with a tintStrength of 0 or less, leaves the glass untinted.
        std::optional<QColor> tint;
        double tintStrength = 0;
        // Scale of the highlight layers of the drawn approximation; the system glass ignores it.
        double highlightStrength = 0;
        std::optional<Shading> shading;

        bool operator==(const LiquidGlass&) const = default;
    };

    std::variant<Vibrancy, Solid, LiquidGlass> value;

    // Opaque black: the surface's backdrop until the host sets another.
    static const TarrowBackdrop& solidBlack()
    {
        static const TarrowBackdrop black{Solid{QColor(0, 0, 0)}};
        return black;
    }

    bool operator==(const TarrowBackdrop&) const = default;
};
