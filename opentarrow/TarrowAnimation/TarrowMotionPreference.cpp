/*
 * Holds the single preference object, created on first use.
 */
#include "TarrowAnimation/TarrowMotionPreference.h"

TarrowMotionPreference& TarrowMotionPreference::shared()
{
    static TarrowMotionPreference preference;
    return preference;
}
