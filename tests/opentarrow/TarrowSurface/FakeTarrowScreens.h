/*
 * Plays the part of the system's screen list in tests. setScreens() replaces the list at once but
 * queues the notice on the application object, so a QCoreApplication must exist and process events
 * before observers run. Subscriptions and queued notices hold the observer map weakly and do
 * nothing once the fake is gone.
 */
#pragma once

#include "TarrowSurface/TarrowScreens.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <map>
#include <memory>

// Screens a test sets up and changes; a change reaches observers on the next event-loop turn.
class FakeTarrowScreens final : public TarrowScreens {
public:
    static TarrowScreen screen(QString name, QRect frame, int topBarHeight = 24)
    {
        TarrowScreen screen;
        screen.name = std::move(name);
        screen.frame = frame;
        screen.visibleFrame = frame.adjusted(0, topBarHeight, 0, 0);
        return screen;
    }

    // A screen with a camera housing of the given size at its top centre, its top bar as high.
    static TarrowScreen notched(QString name, QRect frame, double notchWidth, double notchHeight)
    {
        // The bar height is cut to whole pixels while the areas and the inset keep the fraction:
        // 32.5 gives a bar of 32.
        TarrowScreen screen = FakeTarrowScreens::screen(std::move(name), frame, static_cast<int>(notchHeight));
        // A frame 1000 wide with a notch of 200 leaves 400 on each side, and the right area starts
        // at 600.
        const double side = (frame.width() - notchWidth) / 2;
        screen.auxiliaryTopLeftArea = QRectF(frame.left(), frame.top(), side, notchHeight);
        screen.auxiliaryTopRightArea = QRectF(frame.left() + side + notchWidth, frame.top(), side, notchHeight);
        screen.topSafeAreaInset = notchHeight;
        return screen;
    }

    std::vector<TarrowScreen> screens() const override { return screens_; }
    std::optional<TarrowScreen> mainScreen() const override
    {
        // The first screen of the list counts as the main one.
        return screens_.empty() ? std::nullopt : std::optional(screens_.front());
    }
    Subscription observeParameterChanges(std::function<void()> onChange) override
    {
        const int id = nextId_++;
        observers_->emplace(id, std::move(onChange));
        return Subscription([observers = std::weak_ptr(observers_), id] {
            if (auto alive = observers.lock()) {
                alive->erase(id);
            }
        });
    }

    void setScreens(std::vector<TarrowScreen> screens)
    {
        screens_ = std::move(screens);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [observers = std::weak_ptr(observers_)] {
                if (auto alive = observers.lock()) {
                    // Works on a copy, so an observer may subscribe or cancel while it runs; one
                    // cancelled during this round is still called.
                    auto snapshot = *alive;
                    for (auto& [id, observer] : snapshot) {
                        observer();
                    }
                }
            },
            Qt::QueuedConnection);
    }

private:
    std::vector<TarrowScreen> screens_;
    int nextId_ = 1;
    std::shared_ptr<std::map<int, std::function<void()>>> observers_ =
        std::make_shared<std::map<int, std::function<void()>>>();
};
