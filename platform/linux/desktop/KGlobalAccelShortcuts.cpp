/*
 * Turns each `bind` into a series of D-Bus calls per shortcut and gathers the answers into one
 * `onBound` or `onRefused`. `qtKeys` and `words` translate between trigger text and the integers
 * the service uses. The service's signals arrive at `pressed` and `changed`, which drop those of
 * other components and pass the rest to the callbacks. Set the callbacks before calling `bind`, as
 * an empty list is answered within the call.
 */
#include "linux/desktop/KGlobalAccelShortcuts.h"

#include "linux/SessionBusProbe.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeySequence>
#include <QList>
#include <QStringList>

#include <memory>

namespace {

constexpr auto kglobalaccelPath = "/kglobalaccel";
constexpr auto kglobalaccelInterface = "org.kde.KGlobalAccel";
constexpr auto componentInterface = "org.kde.kglobalaccel.Component";
const QString component = QStringLiteral("org.orvane.Orvane");
const QString componentName = QStringLiteral("Orvane");
// setShortcut's flags: the keys are the action's default; they are its present keys, unless the
// person chose others, which the service keeps (no NoAutoloading).
constexpr uint isDefault = 1;
constexpr uint setPresent = 2;

// The service's object for a component: its name with every character but letters, digits and
// the underscore made an underscore.
QString componentPath()
{
    // "org.orvane.Orvane" gives "/component/org_orvane_Orvane". The ASCII check is needed because
    // `isLetterOrNumber` also accepts letters such as "é", which a D-Bus path cannot hold.
    QString name = component;
    for (QChar& character : name) {
        if (!(character.isLetterOrNumber() && character.unicode() < 128) && character != '_') {
            character = '_';
        }
    }
    return "/component/" + name;
}

QDBusMessage kglobalaccelCall(const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(KGlobalAccelShortcuts::service, kglobalaccelPath, kglobalaccelInterface, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

std::unique_ptr<KGlobalAccelShortcuts> KGlobalAccelShortcuts::connect(QDBusConnection bus)
{
    // Bounded: Qt's own look-up waits 25 s for a bus that does not answer.
    if (!SessionBusProbe::hasOwner(bus, QString::fromLatin1(service))) {
        return nullptr;
    }
    return std::unique_ptr<KGlobalAccelShortcuts>(new KGlobalAccelShortcuts(std::move(bus)));
}

KGlobalAccelShortcuts::KGlobalAccelShortcuts(QDBusConnection bus) : bus_(std::move(bus))
{
    // Subscribed at construction, ahead of the first `bind`, so no press or key change after a
    // registration is missed.
    bus_.connect(service, componentPath(), componentInterface, "globalShortcutPressed", this,
                 SLOT(pressed(QString, QString, qlonglong)));
    bus_.connect(service, kglobalaccelPath, kglobalaccelInterface, "yourShortcutGotChanged", this,
                 SLOT(changed(QStringList, QList<int>)));
}

KGlobalAccelShortcuts::~KGlobalAccelShortcuts()
{
    for (const Shortcut& shortcut : shortcuts_) {
        // Sent without waiting for an answer, so destruction does not block on the service.
        bus_.send(kglobalaccelCall("setInactive", {actionID(shortcut)}));
    }
}

QStringList KGlobalAccelShortcuts::actionID(const Shortcut& shortcut) const
{
    // The order is fixed: component, action, then the two readable names. `changed` reads the
    // first two by position.
    return {component, QString::fromStdString(shortcut.id), componentName,
            QString::fromStdString(shortcut.description)};
}

void KGlobalAccelShortcuts::bind(std::vector<Shortcut> shortcuts)
{
    shortcuts_ = std::move(shortcuts);
    triggers_.clear();
    failed_ = false;
    // Each call gets its own number, which its answers carry; answers to an earlier call then no
    // longer match and cannot lower the new count.
    const unsigned binding = ++binding_;
    pendingAnswers_ = static_cast<int>(shortcuts_.size());
    if (shortcuts_.empty()) {
        if (onBound) {
            onBound(triggers_);
        }
        return;
    }
    for (const Shortcut& shortcut : shortcuts_) {
        const QStringList id = actionID(shortcut);
        // A shortcut without a usable trigger is sent as the single key 0, which `words` turns
        // back into empty text.
        const QList<int> keys{qtKeys(shortcut.preferredTrigger)};
        bus_.send(kglobalaccelCall("doRegister", {id}));
        bus_.send(kglobalaccelCall("setShortcut", {id, QVariant::fromValue(keys), isDefault}));
        // The service answers in the order it was asked: this answer comes last.
        auto* watcher = new QDBusPendingCallWatcher(
            bus_.asyncCall(kglobalaccelCall("setShortcut", {id, QVariant::fromValue(keys), setPresent})), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [this, watcher, binding, action = shortcut.id] {
                             // The watcher is still emitting its signal here, so it is deleted
                             // later; this comes before the check so that outdated ones are freed
                             // too.
                             watcher->deleteLater();
                             if (binding != binding_) {
                                 return;
                             }
                             const QDBusPendingReply<QList<int>> reply = *watcher;
                             if (reply.isError()) {
                                 // One error refuses the whole binding, but only after the last
                                 // answer: with three shortcuts and the first failing, `onRefused`
                                 // runs once, at the third.
                                 failed_ = true;
                             } else {
                                 const QList<int> inEffect = reply.value();
                                 // Only the first combination is kept when the service reports
                                 // several.
                                 triggers_[action] = inEffect.isEmpty() ? std::string() : words(inEffect.front());
                             }
                             if (--pendingAnswers_ > 0) {
                                 return;
                             }
                             if (failed_) {
                                 if (onRefused) {
                                     onRefused();
                                 }
                             } else if (onBound) {
                                 onBound(triggers_);
                             }
                         });
    }
}

int KGlobalAccelShortcuts::qtKeys(const std::string& trigger)
{
    if (trigger.empty()) {
        return 0;
    }
    QString text = QString::fromStdString(trigger);
    // Qt's portable text names the modifiers differently: "LOGO+SHIFT+space" is parsed as
    // "Meta+Shift+space".
    text.replace("CTRL", "Ctrl").replace("ALT", "Alt").replace("SHIFT", "Shift").replace("LOGO", "Meta");
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // Text that yields no key sequence gives 0, the same as an empty trigger.
    return sequence.isEmpty() ? 0 : sequence[0].toCombined();
}

std::string KGlobalAccelShortcuts::words(int keys)
{
    return keys == 0 ? std::string() : QKeySequence(keys).toString(QKeySequence::PortableText).toStdString();
}

void KGlobalAccelShortcuts::pressed(const QString& pressedComponent, const QString& action, qlonglong)
{
    if (pressedComponent == component && onActivated) {
        onActivated(action.toStdString());
    }
}

void KGlobalAccelShortcuts::changed(const QStringList& id, const QList<int>& keys)
{
    // Both the component and the action are needed, so a shorter id is ignored.
    if (id.size() < 2 || id[0] != component) {
        return;
    }
    triggers_[id[1].toStdString()] = keys.isEmpty() ? std::string() : words(keys.front());
    if (onTriggersChanged) {
        // The whole map is handed on, not just the changed entry.
        onTriggersChanged(triggers_);
    }
}
