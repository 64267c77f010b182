#pragma once

#include "linux/desktop/PortalGlobalShortcuts.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDBusMessage;

// KDE's own global shortcut service (`org.kde.kglobalaccel` on the session bus), as KDE programs
// register theirs: KWin takes the keys for every window, native or X. Each shortcut is an action
// of one component (`doRegister`), given its keys as its default and then as its present keys, in
// which the service keeps what the person chose in the desktop's shortcut settings
// (`setShortcut`); its answer is the keys in effect. The component's `globalShortcutPressed` is
// passed on, and `yourShortcutGotChanged` when the person changes the keys there. The actions are
// let go (`setInactive`) with this object, so that the keys do nothing while Orvane is not
// running. Every call is asynchronous. Main thread only.
class KGlobalAccelShortcuts final : public QObject {
    Q_OBJECT

public:
    static constexpr auto service = "org.kde.kglobalaccel";

    // One shortcut, as the portal is given it: its action id, what it does, and its keys as a
    // desktop trigger ("CTRL+ALT+space").
    using Shortcut = PortalGlobalShortcuts::Shortcut;
    // The keys in effect, by action id, in words ("Ctrl+Alt+Space"); empty where none.
    using Triggers = PortalGlobalShortcuts::Triggers;

    // None where the session's bus has no such service.
    static std::unique_ptr<KGlobalAccelShortcuts> connect(QDBusConnection bus);
    ~KGlobalAccelShortcuts() override;

    // Registers and keys the shortcuts: `onBound` with the keys in effect, or `onRefused` when the
    // service answered with an error.
    void bind(std::vector<Shortcut> shortcuts);

    std::function<void(const Triggers& bound)> onBound;
    std::function<void()> onRefused;
    std::function<void(const Triggers& triggers)> onTriggersChanged;
    std::function<void(const std::string& id)> onActivated;

    // The Qt key combination of a trigger in the desktop's words ("CTRL+ALT+space"); 0 when
    // there is none.
    static int qtKeys(const std::string& trigger);
    // A Qt key combination in words ("Ctrl+Alt+Space").
    static std::string words(int keys);

private slots:
    void pressed(const QString& component, const QString& action, qlonglong timestamp);
    void changed(const QStringList& actionID, const QList<int>& keys);

private:
    explicit KGlobalAccelShortcuts(QDBusConnection bus);
    QStringList actionID(const Shortcut& shortcut) const;

    QDBusConnection bus_;
    std::vector<Shortcut> shortcuts_;
    Triggers triggers_;
    // Answers still to come for the current binding; an older binding's are dropped.
    int pendingAnswers_ = 0;
    bool failed_ = false;
    unsigned binding_ = 0;
};
