#pragma once

#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

// One screen as the panel sees it, in global coordinates of points (origin at the top-left
// corner of the desktop, y growing downwards). Screens are told apart by name: a screen that
// changes its size stays the same screen.
struct TarrowScreen {
    // The output's name, stable while the screen stays connected.
    QString name;
    // The whole screen.
    QRect frame;
    // The part of the screen that ordinary windows may use (below a top bar, above a dock).
    QRect visibleFrame;
    // The unobscured areas left and right of a camera housing at the top edge, on screens
    // that have one.
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;
    // How far from the top edge content is safe from the camera housing.
    double topSafeAreaInset = 0;

    // A screen has a camera housing when it reports both areas beside it.
    bool hasNotch() const { return auxiliaryTopLeftArea.has_value() && auxiliaryTopRightArea.has_value(); }
    bool isSameScreen(const TarrowScreen& other) const { return name == other.name; }

    bool operator==(const TarrowScreen&) const = default;
};
