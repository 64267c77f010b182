/*
 * Reads the wall clock, which can jump when it is set.
 */
#include "Support/Date.h"

#include <ctime>

Date Date::now()
{
    timespec time{};
    clock_gettime(CLOCK_REALTIME, &time);
    return Date{static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9};
}
