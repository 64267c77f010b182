#pragma once

#include "TarrowApp/TarrowStatusItem.h"

#include <QIcon>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QMenu;
class QSystemTrayIcon;

// The status item as a QSystemTrayIcon with a QMenu. Qt chooses the StatusNotifierItem protocol
// or an XEmbed tray once, when the icon is first shown, and docks later when the tray starts
// after us; nothing here waits for a tray. A left click opens the menu too. Where the session bus
// does not answer, no icon is made (Qt's would hold the main thread for it).
class QtSystemTrayStatusItem final : public TarrowStatusItem {
public:
    QtSystemTrayStatusItem();
    ~QtSystemTrayStatusItem() override;

    void show(const QIcon& icon, const std::string& tooltip) override;
    void setMenu(const TarrowStatusMenu& menu) override;

    // The menu Qt shows, for tests.
    QMenu* menu() const { return menu_.get(); }

private:
    void makeTrayIcon();

    std::unique_ptr<QMenu> menu_;
    // What `show` was last given, for an icon made after it.
    std::optional<std::pair<QIcon, std::string>> shown_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
};
