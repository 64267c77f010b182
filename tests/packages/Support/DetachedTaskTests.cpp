#include "Support/DetachedTask.h"
#include "Support/LifetimeGuard.h"
#include "Support/Wakeup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Waits until woken, then records whether its owner still exists.
QCoro::Task<> waitThenReport(std::shared_ptr<Wakeup> wakeup, LifetimeGuard::Watcher owner,
                             std::vector<std::string>* log)
{
    log->push_back("started");
    co_await wakeup->wait();
    log->push_back(owner.isAlive() ? "owner alive" : "owner gone");
}

} // namespace

TEST(DetachedTask, StartsOnTheNextTurnAndRunsToItsEndUnawaited)
{
    std::vector<std::string> log;
    auto wakeup = Wakeup::make();
    auto owner = std::make_unique<LifetimeGuard>();
    startDetached([wakeup, watcher = owner->watcher(), &log] { return waitThenReport(wakeup, watcher, &log); });
    EXPECT_TRUE(log.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"started"});

    owner.reset();
    wakeup->resume();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"started", "owner gone"}));
}
