#pragma once

#include "Support/Subscription.h"

#include <QObject>

#include <functional>
#include <vector>

class AIConfigurationStore;
class AppPreferencesStore;

// Tells a connection view once, on the next turn of the event loop, that the store members it
// reads have changed. Store observers run before the new value is held, and choosing a
// connection writes two preferences, so the view reads the stores only after both settle.
class ConnectionStoresObserver : public QObject {
public:
    ConnectionStoresObserver(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                             std::function<void()> refresh, QObject* parent = nullptr);

    bool isRefreshPending() const { return pending_; }

private:
    void schedule();

    std::function<void()> refresh_;
    bool pending_ = false;
    std::vector<Subscription> subscriptions_;
};
