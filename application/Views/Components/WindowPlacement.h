#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// Where the application's own windows open: on the screen the person is working on.
namespace WindowPlacement {

// A screen as placement sees it: its name, its whole area and the part of it that
// panels and docks leave free, in the desktop's logical coordinates.
struct Screen {
    QString name;
    QRect geometry;
    QRect availableGeometry;

    bool operator==(const Screen&) const = default;
};

// The screens of the running desktop, the primary one first.
std::vector<Screen> currentScreens();

// The first screen whose area holds `pointer`; else the first screen (the primary one);
// nullopt without screens.
std::optional<Screen> screenUnder(QPoint pointer, const std::vector<Screen>& screens);

// A rectangle of `size` centred in `area`; each origin coordinate rounded to the nearest
// whole point, halves away from zero.
QRect centred(const QRect& area, QSize size);

} // namespace WindowPlacement
