#pragma once

#include "TarrowSurface/TarrowScreens.h"

#include <QObject>

#include <map>
#include <memory>

class QScreen;

// The screens Qt reports. A screen's available geometry is its visible frame; no screen
// here has a camera housing. The primary screen is the main screen. Changes (screens added
// or removed, a new primary screen, a screen moved or resized, its available geometry
// changed) reach the observers once per event-loop turn, after the turn they happened in.
// Main thread only.
class QtTarrowScreens final : public TarrowScreens {
public:
    QtTarrowScreens();
    ~QtTarrowScreens() override;
    QtTarrowScreens(const QtTarrowScreens&) = delete;
    QtTarrowScreens& operator=(const QtTarrowScreens&) = delete;

    std::vector<TarrowScreen> screens() const override;
    std::optional<TarrowScreen> mainScreen() const override;
    [[nodiscard]] Subscription observeParameterChanges(std::function<void()> onChange) override;

private:
    using Observers = std::map<int, std::function<void()>>;

    void watch(QScreen* screen);
    void scheduleNotification();
    void notify();

    // Owns the connections to Qt's signals and the queued notification.
    QObject context_;
    bool isNotificationScheduled_ = false;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    int nextObserverID_ = 1;
};
