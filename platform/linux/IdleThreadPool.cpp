#include "linux/IdleThreadPool.h"

#include <QThreadPool>

void keepIdlePoolThreads() { QThreadPool::globalInstance()->setExpiryTimeout(-1); }
