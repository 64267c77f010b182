/*
 * Passes Qt's change to the active state on to the registered observers, in the order they
 * subscribed. The signal's handler shares ownership of the observer list, while a subscription
 * holds it only weakly and so may outlive this object.
 */
#include "linux/qt/QtApplicationActivation.h"

#include <QGuiApplication>

QtApplicationActivation::QtApplicationActivation()
{
    connection_ = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged,
                                   [observers = observers_](Qt::ApplicationState state) {
                                       if (state != Qt::ApplicationActive) {
                                           return;
                                       }
                                       // Observers may subscribe or unsubscribe while being
                                       // called. The copy keeps the iteration valid and each
                                       // running function alive, and the lookup skips those
                                       // removed meanwhile.
                                       const auto snapshot = observers->byId;
                                       for (const auto& [id, observer] : snapshot) {
                                           if (observers->byId.contains(id)) {
                                               (*observer)();
                                           }
                                       }
                                   });
}

QtApplicationActivation::~QtApplicationActivation()
{
    QObject::disconnect(connection_);
}

Subscription QtApplicationActivation::observeBecameActive(std::function<void()> observer)
{
    const auto id = observers_->nextId++;
    observers_->byId.emplace(id, std::make_shared<std::function<void()>>(std::move(observer)));
    return Subscription([weak = std::weak_ptr<Observers>(observers_), id] {
        if (auto observers = weak.lock()) {
            observers->byId.erase(id);
        }
    });
}
