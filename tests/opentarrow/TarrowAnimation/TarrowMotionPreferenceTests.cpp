/*
 * Checks that the reduced-motion setting is a single shared object that tells its observers about
 * changes.
 */
#include "TarrowAnimation/TarrowMotionPreference.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MotionPreference, OneProcessWidePreferenceThatViewsObserve)
{
    auto& preference = TarrowMotionPreference::shared();
    EXPECT_EQ(&preference, &TarrowMotionPreference::shared());
    EXPECT_FALSE(preference.reduceMotion());

    std::vector<bool> seen;
    auto observation = preference.reduceMotion.sink([&](const bool& reduce) { seen.push_back(reduce); });
    preference.setReduceMotion(true);
    EXPECT_TRUE(preference.reduceMotion());
    // Back to the initial value, since the object outlives this test. The sink also received the
    // value current when it was attached.
    preference.setReduceMotion(false);

    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}
