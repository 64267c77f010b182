/*
 * Puts a status icon with a menu into the desktop's tray. The menu exists from construction, while
 * the icon may come later, once the session bus has answered, or not at all. Until then, show()
 * only stores its arguments and setMenu() already fills the menu, so callers need not know whether
 * an icon exists. A chosen entry goes out through onChoice.
 */
#include "linux/qt/QtSystemTrayStatusItem.h"

#include "linux/SessionBusProbe.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

#include <cstdio>

QtSystemTrayStatusItem::QtSystemTrayStatusItem() : menu_(std::make_unique<QMenu>())
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus connection there is no service to probe, so the icon is made at once.
    if (!bus.isConnected()) {
        makeTrayIcon();
        return;
    }
    // Qt's icon asks the session bus and its tray's watcher, waiting up to 25 s for each that
    // does not answer: it is made once both have answered.
    SessionBusProbe::whenAnswering(
        bus, menu_.get(),
        [this](bool answers) {
            // After a negative answer trayIcon_ stays null for good: show() keeps storing and
            // nothing appears.
            if (!answers) {
                std::fprintf(stderr, "The desktop's tray service does not answer: Orvane shows no tray icon.\n");
                return;
            }
            makeTrayIcon();
        },
        QStringLiteral("org.kde.StatusNotifierWatcher"));
}

QtSystemTrayStatusItem::~QtSystemTrayStatusItem()
{
    // The icon lets go of the menu before either is destroyed.
    if (trayIcon_) {
        trayIcon_->hide();
        trayIcon_->setContextMenu(nullptr);
    }
}

void QtSystemTrayStatusItem::makeTrayIcon()
{
    trayIcon_ = std::make_unique<QSystemTrayIcon>();
    trayIcon_->setContextMenu(menu_.get());
    QObject::connect(trayIcon_.get(), &QSystemTrayIcon::activated, menu_.get(),
                     [menu = menu_.get()](QSystemTrayIcon::ActivationReason reason) {
                         // Trigger is the plain click; a menu already open is not popped up again.
                         if (reason == QSystemTrayIcon::Trigger && !menu->isVisible()) {
                             menu->popup(QCursor::pos());
                         }
                     });
    // Replays a show() that came before the icon. Without one, the icon stays hidden until the
    // first show().
    if (shown_) {
        show(shown_->first, shown_->second);
    }
}

void QtSystemTrayStatusItem::show(const QIcon& icon, const std::string& tooltip)
{
    // Stored before the null check, so an early call is not lost. makeTrayIcon() passes references
    // into shown_ itself; the braces copy both values before the assignment replaces them.
    shown_ = {icon, tooltip};
    if (!trayIcon_) {
        return;
    }
    trayIcon_->setIcon(icon);
    trayIcon_->setToolTip(QString::fromStdString(tooltip));
    trayIcon_->show();
}

void QtSystemTrayStatusItem::setMenu(const TarrowStatusMenu& menu)
{
    // The menu object stays (Qt exports it once over D-Bus); its actions are replaced.
    menu_->clear();
    // Read on each call, so symbols take a changed palette's text colour at the next setMenu().
    const QColor symbolColor = menu_->palette().color(QPalette::WindowText);
    for (const TarrowStatusMenuItem& item : menu.items) {
        if (item.kind == TarrowStatusMenuItem::Kind::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled());
        action->setShortcut(item.shortcut);
        action->setShortcutVisibleInContextMenu(true);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        if (!item.symbol.empty()) {
            action->setIcon(
                QIcon(TarrowSymbolImage::image(item.symbol, 16, symbolColor, 2, menu_->devicePixelRatioF())));
            action->setIconVisibleInMenu(true);
        }
        if (item.action) {
            // The choice and module are copied because the click comes after `menu` may be gone;
            // onChoice is looked up at the click.
            QObject::connect(action, &QAction::triggered, menu_.get(),
                             [this, choice = *item.action, moduleID = item.moduleID] {
                                 if (onChoice) {
                                     onChoice(choice, moduleID);
                                 }
                             });
        }
    }
}
