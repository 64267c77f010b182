/*
 * Checks that confirming plays one level-change pulse on the installed performer, and does nothing
 * when disabled or when no performer is installed.
 */
#include "TarrowSurface/TarrowHaptics.h"

#include <gtest/gtest.h>

namespace {

struct RecordingHaptics final : TarrowHaptics {
    void performAlignment() override { ++alignments; }
    void performLevelChange() override { ++levelChanges; }
    int alignments = 0;
    int levelChanges = 0;
};

// The installed performer is shared by the whole program, so the destructor removes it. Declare
// this after the performer, so that it is destroyed first and no pointer to a dead object remains.
struct InstalledHaptics {
    explicit InstalledHaptics(TarrowHaptics* performer) { TarrowHaptics::install(performer); }
    ~InstalledHaptics() { TarrowHaptics::install(nullptr); }
};

} // namespace

TEST(TarrowHapticsTests, ConfirmPlaysOneLevelChangeOnlyWhenEnabled)
{
    RecordingHaptics performer;
    InstalledHaptics installed(&performer);

    TarrowHaptics::confirm(false);
    EXPECT_EQ(performer.levelChanges, 0);

    TarrowHaptics::confirm(true);
    EXPECT_EQ(performer.levelChanges, 1);
    EXPECT_EQ(performer.alignments, 0) << "the confirmation is the level-change pulse";
}

TEST(TarrowHapticsTests, ConfirmWithoutAPerformerDoesNothing)
{
    // Holds only if earlier tests removed their performer; otherwise the call below would not
    // exercise the empty case.
    ASSERT_EQ(TarrowHaptics::installed(), nullptr);
    TarrowHaptics::confirm(true);
}
