#include "Views/Components/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace WindowPlacement {

std::vector<Screen> currentScreens()
{
    std::vector<Screen> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        screens.push_back({primary->name(), primary->geometry(), primary->availableGeometry()});
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            screens.push_back({screen->name(), screen->geometry(), screen->availableGeometry()});
        }
    }
    return screens;
}

std::optional<Screen> screenUnder(QPoint pointer, const std::vector<Screen>& screens)
{
    for (const Screen& screen : screens) {
        if (screen.geometry.contains(pointer)) {
            return screen;
        }
    }
    if (screens.empty()) {
        return std::nullopt;
    }
    return screens.front();
}

QRect centred(const QRect& area, QSize size)
{
    // QRect's right edge is one short of x + width: take the centre from the edges.
    const double midX = area.x() + area.width() / 2.0;
    const double midY = area.y() + area.height() / 2.0;
    const auto x = static_cast<int>(std::lround(midX - size.width() / 2.0));
    const auto y = static_cast<int>(std::lround(midY - size.height() / 2.0));
    return QRect(QPoint(x, y), size);
}

} // namespace WindowPlacement
