/*
 * Runs the self-check the environment asks for and turns its outcome into the exit status of the
 * process. The launch handler picks one coroutine and queues it on the application object; the
 * coroutine drives the coordinator, waits for the result and ends the event loop. The coordinator
 * is fetched from its box only when the test starts, since it may be gone by then.
 */
#include "TarrowApp/TarrowLaunchSmoke.h"

#include "TarrowKit/App/AppCoordinator.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace {

bool isOn(const char* variable)
{
    // An unset variable reads as an empty array, which does not equal "1".
    return qgetenv(variable) == "1";
}

QCoro::Task<> runExitSmokeTest(std::shared_ptr<CoordinatorBox> box)
{
    AppCoordinator* coordinator = box->coordinator();
    if (!coordinator) {
        co_return;
    }
    QCoro::Task<bool> test = coordinator->runLaunchSmokeTest(TarrowLaunchSmoke::timeLimit);
    const bool passed = co_await std::move(test);
    QCoreApplication::exit(passed ? 0 : 1);
}

QCoro::Task<> runUISmokeTest(std::shared_ptr<CoordinatorBox> box)
{
    AppCoordinator* coordinator = box->coordinator();
    if (!coordinator) {
        co_return;
    }
    QCoro::Task<bool> test = coordinator->prepareForUISmokeTest(TarrowLaunchSmoke::timeLimit);
    const bool prepared = co_await std::move(test);
    // The window is looked at only if the panel was brought to its expanded state; a failure of
    // either gives 1.
    QCoreApplication::exit(prepared && TarrowLaunchSmoke::verifyPanelWindow() ? 0 : 1);
}

} // namespace

bool TarrowLaunchSmoke::runsExitSmokeTest()
{
    return isOn("OPENTARROW_SMOKE_TEST");
}

bool TarrowLaunchSmoke::runsUISmokeTest()
{
    return isOn("OPENTARROW_UI_SMOKE_TEST");
}

bool TarrowLaunchSmoke::runsSelfCheck()
{
    return runsExitSmokeTest() || runsUISmokeTest();
}

void TarrowLaunchSmoke::handleLaunch(AppCoordinator& coordinator)
{
    QCoro::Task<> (*test)(std::shared_ptr<CoordinatorBox>) = nullptr;
    if (runsExitSmokeTest()) {
        test = &runExitSmokeTest;
    } else if (runsUISmokeTest()) {
        test = &runUISmokeTest;
    } else {
        return;
    }
    // Queued so that the test starts inside the event loop: exit() has no effect before exec() is
    // running.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [test, box = coordinator.box()] {
            // Runs on by itself to its end, which ends the process.
            QCoro::Task<> running = test(box);
        },
        Qt::QueuedConnection);
}

bool TarrowLaunchSmoke::verifyPanelWindow()
{
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // Both bounds are exclusive: 100 by 20 fails, 101 by 21 passes.
        if (widget->objectName() == "opentarrow.panel" && widget->isVisible() && widget->width() > 100
            && widget->height() > 20) {
            return true;
        }
    }
    return false;
}
