#pragma once

#include "Support/UserDefaultsValue.h"
#include "Views/Components/WindowPlacement.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// Where the settings window was last left: its client area (without the window manager's
// frame, which a restore would add again each time) and the name of its screen. Kept in the
// shared defaults as [x, y, width, height, screen name].
struct SettingsWindowFrame {
    static constexpr std::string_view defaultsKey = "Orvane.SettingsWindow";
    static constexpr QSize defaultSize{760, 620};
    static constexpr QSize minimumSize{700, 520};
    // Room kept above a restored client area for the window manager's title bar, so that it
    // can still be grabbed; a taller title bar still shows this much of itself.
    static constexpr int titleBarRoom = 24;

    QRect clientGeometry;
    QString screenName;

    UserDefaultsValue toDefaultsValue() const;
    // Nullopt for anything but four whole numbers and a text, or a size below the minimum.
    static std::optional<SettingsWindowFrame> fromDefaultsValue(const UserDefaultsValue& value);

    // The client area to open at: the saved one while its screen is still there and the
    // area still meets that screen's available area, brought within that area (shrunk to it,
    // never below the minimum size, and moved so that the title bar above it is on the
    // screen); otherwise the default size centred on the screen under the pointer. Nullopt
    // without screens (the window stays where the system puts it).
    static std::optional<QRect> openingGeometry(const std::optional<SettingsWindowFrame>& saved,
                                                const std::vector<WindowPlacement::Screen>& screens, QPoint pointer);

    // Whether a client area is one to remember: none larger than its screen's whole area.
    static bool isWorthSaving(const QRect& clientGeometry, const QRect& screenGeometry);

    bool operator==(const SettingsWindowFrame&) const = default;
};
