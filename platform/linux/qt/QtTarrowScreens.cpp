/*
 * Reports the current screens and tells observers when they change. Qt's signals all lead to
 * scheduleNotification(), which queues a single notify() on the event loop. Observers receive no
 * details and query the screens again.
 */
#include "linux/qt/QtTarrowScreens.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {

TarrowScreen tarrowScreen(const QScreen& screen)
{
    return TarrowScreen{.name = screen.name(), .frame = screen.geometry(), .visibleFrame = screen.availableGeometry()};
}

} // namespace

QtTarrowScreens::QtTarrowScreens()
{
    // With context_ as receiver, the connections end when this object does.
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &context_, [this](QScreen* screen) {
        watch(screen);
        scheduleNotification();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &context_, [this] { scheduleNotification(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &context_, [this] { scheduleNotification(); });
    // screenAdded covers only later screens, so those already present are watched here.
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
}

QtTarrowScreens::~QtTarrowScreens() = default;

std::vector<TarrowScreen> QtTarrowScreens::screens() const
{
    std::vector<TarrowScreen> result;
    for (const QScreen* screen : QGuiApplication::screens()) {
        result.push_back(tarrowScreen(*screen));
    }
    return result;
}

std::optional<TarrowScreen> QtTarrowScreens::mainScreen() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? std::optional(tarrowScreen(*primary)) : std::nullopt;
}

Subscription QtTarrowScreens::observeParameterChanges(std::function<void()> onChange)
{
    const int id = nextObserverID_++;
    observers_->emplace(id, std::move(onChange));
    // The weak pointer lets a subscription outlive this object: ending it then does nothing.
    return Subscription([observers = std::weak_ptr<Observers>(observers_), id] {
        if (auto alive = observers.lock()) {
            alive->erase(id);
        }
    });
}

void QtTarrowScreens::watch(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, &context_, [this] { scheduleNotification(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, &context_, [this] { scheduleNotification(); });
}

void QtTarrowScreens::scheduleNotification()
{
    // One resize can emit both geometry signals; the second finds the flag set, so observers run
    // once.
    if (isNotificationScheduled_) {
        return;
    }
    isNotificationScheduled_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { notify(); }, Qt::QueuedConnection);
}

void QtTarrowScreens::notify()
{
    // Cleared before the observers run, so a change during a callback queues another round.
    isNotificationScheduled_ = false;
    // An observer may end its own observation, or another one, while it runs.
    std::vector<int> ids;
    // Iterating a copy of the ids tolerates changes to the map. With 1, 2 and 3, if 1 ends 2, the
    // lookup skips 2 and 3 still runs; an observer added meanwhile waits for the next round.
    for (const auto& entry : *observers_) {
        ids.push_back(entry.first);
    }
    const std::shared_ptr<Observers> observers = observers_;
    for (const int id : ids) {
        const auto found = observers->find(id);
        if (found == observers->end()) {
            continue;
        }
        // A copy, since an observer ending itself erases the stored function while it runs.
        const std::function<void()> onChange = found->second;
        onChange();
    }
}
