/*
 * Stops idle threads of the global pool from expiring, and ends them on request.
 */
#include "linux/IdleThreadPool.h"

#include <QThreadPool>

void keepIdlePoolThreads()
{
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
}

void endIdlePoolThreads()
{
    QThreadPool::globalInstance()->waitForDone(0);
}
