/*
 * Folds change notices from the module host into single queued calls: both observers feed
 * schedule(), which posts to the context's event loop unless a call is already waiting.
 */
#include "TarrowKit/App/Views/ModuleRouterRebuilds.h"

#include "TarrowKit/App/Modules/ModuleHost.h"

#include <QMetaObject>
#include <QObject>

ModuleRouterRebuilds::ModuleRouterRebuilds(QObject* context, ModuleHost& host, std::function<void()> rebuild)
    : context_(context), rebuild_(std::move(rebuild))
{
    subscriptions_.push_back(host.configuration.observe([this](const auto&) { schedule(); }));
    subscriptions_.push_back(host.activeModuleID.observe([this](const auto&) { schedule(); }));
}

void ModuleRouterRebuilds::schedule()
{
    if (!pending_) {
        pending_ = true;
        // The call dies with `context`, which outlives this object.
        QMetaObject::invokeMethod(
            context_,
            [this] {
                // Cleared before rebuild_ runs, so a change published during the rebuild queues
                // another one.
                pending_ = false;
                rebuild_();
            },
            Qt::QueuedConnection);
    }
}
