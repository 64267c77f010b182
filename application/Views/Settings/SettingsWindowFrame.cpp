#include "Views/Settings/SettingsWindowFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::optional<int> wholeNumber(const UserDefaultsValue& value)
{
    const double* number = std::get_if<double>(&value.value);
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number
        || std::abs(*number) > std::numeric_limits<int>::max() / 2) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

// `frame` shrunk to fit `area` below a title bar's room, but no smaller than the minimum
// size, and moved into it; a frame larger than the area keeps its top left corner in it.
QRect withinArea(const QRect& frame, const QRect& area)
{
    const QRect room = area.adjusted(0, SettingsWindowFrame::titleBarRoom, 0, 0);
    const QSize size(std::max(std::min(frame.width(), room.width()), SettingsWindowFrame::minimumSize.width()),
                     std::max(std::min(frame.height(), room.height()), SettingsWindowFrame::minimumSize.height()));
    const int x = std::max(std::min(frame.x(), room.x() + room.width() - size.width()), room.x());
    const int y = std::max(std::min(frame.y(), room.y() + room.height() - size.height()), room.y());
    return QRect(QPoint(x, y), size);
}

} // namespace

UserDefaultsValue SettingsWindowFrame::toDefaultsValue() const
{
    return UserDefaultsValue{UserDefaultsValue::Array{
        UserDefaultsValue{double(clientGeometry.x())}, UserDefaultsValue{double(clientGeometry.y())},
        UserDefaultsValue{double(clientGeometry.width())}, UserDefaultsValue{double(clientGeometry.height())},
        UserDefaultsValue{screenName.toStdString()}}};
}

std::optional<SettingsWindowFrame> SettingsWindowFrame::fromDefaultsValue(const UserDefaultsValue& value)
{
    const auto* array = std::get_if<UserDefaultsValue::Array>(&value.value);
    if (!array || array->size() != 5) {
        return std::nullopt;
    }
    const auto x = wholeNumber((*array)[0]);
    const auto y = wholeNumber((*array)[1]);
    const auto width = wholeNumber((*array)[2]);
    const auto height = wholeNumber((*array)[3]);
    const auto* screen = std::get_if<std::string>(&(*array)[4].value);
    if (!x || !y || !width || !height || !screen || *width < minimumSize.width() || *height < minimumSize.height()) {
        return std::nullopt;
    }
    return SettingsWindowFrame{QRect(*x, *y, *width, *height), QString::fromStdString(*screen)};
}

std::optional<QRect> SettingsWindowFrame::openingGeometry(const std::optional<SettingsWindowFrame>& saved,
                                                          const std::vector<WindowPlacement::Screen>& screens,
                                                          QPoint pointer)
{
    if (saved) {
        const auto screen = std::find_if(screens.begin(), screens.end(), [&](const WindowPlacement::Screen& candidate) {
            return candidate.name == saved->screenName;
        });
        if (screen != screens.end() && screen->availableGeometry.intersects(saved->clientGeometry)) {
            return withinArea(saved->clientGeometry, screen->availableGeometry);
        }
    }
    const auto screen = WindowPlacement::screenUnder(pointer, screens);
    if (!screen) {
        return std::nullopt;
    }
    return WindowPlacement::centred(screen->availableGeometry, defaultSize);
}

bool SettingsWindowFrame::isWorthSaving(const QRect& clientGeometry, const QRect& screenGeometry)
{
    return clientGeometry.width() <= screenGeometry.width() && clientGeometry.height() <= screenGeometry.height();
}
