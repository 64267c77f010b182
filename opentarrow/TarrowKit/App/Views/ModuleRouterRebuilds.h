#pragma once

#include "Support/Subscription.h"

#include <functional>
#include <vector>

class ModuleHost;
class QObject;

// What the module routers rebuild on: the module host's published configuration and active module.
// However many of them one event-loop turn publishes (a switch publishes both), `rebuild` runs once,
// on the next turn, and never after `context` is gone. Main thread only.
class ModuleRouterRebuilds {
public:
    ModuleRouterRebuilds(QObject* context, ModuleHost& host, std::function<void()> rebuild);

private:
    void schedule();

    QObject* context_;
    std::function<void()> rebuild_;
    bool pending_ = false;
    std::vector<Subscription> subscriptions_;
};
