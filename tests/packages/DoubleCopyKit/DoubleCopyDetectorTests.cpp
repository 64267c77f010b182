/*
 * Drives DoubleCopyDetector through sequences of clipboard publications and checks its verdict on
 * each. A first copy arms it; a matching one within the threshold triggers, and other publications
 * replace the pending copy, clear it or leave it alone. The pending sample and the last seen
 * change count carry over from call to call, so steps must run in order on one detector. Times and
 * counts are passed in rather than read from a clock, which makes the boundary cases exact.
 */
#include "DoubleCopyKit/CopiedPasteboardPayload.h"
#include "DoubleCopyKit/CopiedTextFingerprint.h"
#include "DoubleCopyKit/DoubleCopyDetector.h"

#include "CopiedPayloads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Result = DoubleCopyDetectionResult;
using Mutation = PasteboardPublicationMutationClass;

// The expected result is the verdict on this publication, while pendingAfter is the state it
// leaves: a triggered or suppressed step leaves nothing pending, so the next copy arms afresh.
struct Step {
    // The rise since the step before sets the mutation class: one higher is single, more than one
    // is composite, and a lower count is ignored.
    std::int64_t changeCount;
    // Most times are multiples of 0.125, which doubles hold exactly, so an interval such as 0.25 -
    // 0.125 can be compared without a tolerance.
    double at;
    std::optional<CopiedPasteboardPayload> payload;
    // False stands for a copy made without the shortcut, which is ignored and drops the pending
    // copy. A missing payload is judged before this flag, so it gives Ignored and not
    // IgnoredInput.
    bool userInitiated;
    Result expected;
    bool pendingAfter;
};

struct Scenario {
    const char* name;
    double threshold;
    std::vector<Step> steps;
};

} // namespace

TEST(DoubleCopyDetector, JudgesSequencesOfPublications)
{
    const double justAboveQuarter = std::nextafter(0.25, 1.0);
    // Text after a single mutation is suppressed when the same text follows as a composite one:
    // counts 1 then 3. Two composites pair (0 to 2, then 2 to 5), and files and images pair
    // whatever the jump. Intervals run from the pending copy: b replaces a at 0.125 and triggers
    // at 0.25 with 0.125. In the last scenario the distance from the lowest to the highest count
    // does not fit in a signed 64-bit integer, so the class cannot come from a plain subtraction.
    const Scenario scenarios[] = {
        {"same count twice changes nothing",
         0.25,
         {{1, 1.0, textPayload("a"), true, {Result::Armed{}}, true},
          {1, 1.125, textPayload("a"), true, {Result::Unchanged{}}, true}}},
        {"same text twice within the threshold triggers",
         0.3,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.2, textPayload("a"), true, {Result::Triggered{0.2}}, false}}},
        {"the threshold itself is inside",
         0.3,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.3, textPayload("a"), true, {Result::Triggered{0.3}}, false}}},
        {"just above the threshold the late copy becomes the pending one",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, justAboveQuarter, textPayload("a"), true, {Result::Rearmed{justAboveQuarter}}, true},
          {3, justAboveQuarter + 0.125, textPayload("a"), true, {Result::Triggered{0.125}}, false}}},
        {"single then composite is suppressed, and a further copy arms afresh",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {3, 0.125, textPayload("a"), true, {Result::Suppressed{0.125}}, false},
          {4, 0.25, textPayload("a"), true, {Result::Armed{}}, true}}},
        {"two composite publications of one text trigger",
         0.25,
         {{2, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {5, 0.125, textPayload("a"), true, {Result::Triggered{0.125}}, false}}},
        {"a different text replaces the pending one",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.125, textPayload("b"), true, {Result::Rearmed{0.125}}, true},
          {3, 0.25, textPayload("b"), true, {Result::Triggered{0.125}}, false}}},
        {"texts are compared exactly as copied",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.125, textPayload("a "), true, {Result::Rearmed{0.125}}, true}}},
        {"a copy without the shortcut forgets the pending one",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.125, textPayload("a"), false, {Result::IgnoredInput{}}, false},
          {3, 0.25, textPayload("a"), true, {Result::Armed{}}, true}}},
        {"a publication without payload forgets the pending one",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.125, std::nullopt, true, {Result::Ignored{}}, false},
          {3, 0.25, textPayload("a"), true, {Result::Armed{}}, true}}},
        {"a publication without payload is ignored whatever the keyboard",
         0.25,
         {{1, 0.0, std::nullopt, false, {Result::Ignored{}}, false}}},
        {"any two file copies pair, whatever their mutation classes",
         0.25,
         {{1, 0.0, filesPayload({"file:///a"}), true, {Result::Armed{}}, true},
          {3, 0.125, filesPayload({"file:///b", "file:///c"}), true, {Result::Triggered{0.125}}, false}}},
        {"any two image copies pair",
         0.25,
         {{1, 0.0, imagePayload("one", "image/png"), true, {Result::Armed{}}, true},
          {2, 0.25, imagePayload("two", "image/jpeg"), false, {Result::IgnoredInput{}}, false},
          {3, 0.375, imagePayload("two", "image/jpeg"), true, {Result::Armed{}}, true},
          {5, 0.5, imagePayload("three", "image/png"), true, {Result::Triggered{0.125}}, false}}},
        {"different kinds never pair",
         0.25,
         {{1, 0.0, imagePayload("one"), true, {Result::Armed{}}, true},
          {2, 0.125, textPayload("one"), true, {Result::Rearmed{0.125}}, true},
          {3, 0.25, filesPayload({"file:///one"}), true, {Result::Rearmed{0.125}}, true},
          {4, 0.375, imagePayload("one"), true, {Result::Rearmed{0.125}}, true}}},
        {"a count that went backwards is ignored and becomes the observed one",
         0.25,
         {{5, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {3, 0.125, textPayload("a"), true, {Result::Ignored{}}, false},
          {4, 0.25, textPayload("a"), true, {Result::Armed{}}, true}}},
        {"time that ran backwards rearms",
         0.25,
         {{1, 1.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.875, textPayload("a"), true, {Result::Rearmed{-0.125}}, true}}},
        {"three quick copies trigger once, four twice",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {2, 0.125, textPayload("a"), true, {Result::Triggered{0.125}}, false},
          {3, 0.25, textPayload("a"), true, {Result::Armed{}}, true},
          {4, 0.375, textPayload("a"), true, {Result::Triggered{0.125}}, false}}},
        {"counts far apart are composite or backwards, without overflow",
         0.25,
         {{1, 0.0, textPayload("a"), true, {Result::Armed{}}, true},
          {std::numeric_limits<std::int64_t>::max(), 0.125, textPayload("a"), true, {Result::Suppressed{0.125}}, false},
          {std::numeric_limits<std::int64_t>::min(), 0.25, textPayload("a"), true, {Result::Ignored{}}, false},
          {std::numeric_limits<std::int64_t>::max(), 0.375, textPayload("a"), true, {Result::Armed{}}, true}}},
    };

    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Starting from count 0 makes a first step with count 1 a single mutation and one with
        // count 2 a composite one.
        DoubleCopyDetector detector(0, scenario.threshold);
        for (std::size_t index = 0; index < scenario.steps.size(); ++index) {
            SCOPED_TRACE("step " + std::to_string(index + 1));
            const Step& step = scenario.steps[index];
            EXPECT_EQ(detector.observe(step.changeCount, step.at, step.payload, step.userInitiated), step.expected);
            // The count is taken over even from an ignored publication: after 5 and then 3, a
            // count of 4 is one step up and arms instead of being ignored as lower than 5.
            EXPECT_EQ(detector.observedChangeCount(), step.changeCount);
            EXPECT_EQ(detector.pendingSample().has_value(), step.pendingAfter);
        }
    }
}

TEST(DoubleCopyDetector, RemembersTheFirstCopyAsASample)
{
    // From a start of 7, count 9 is a jump of two and is recorded as composite; the later 10 is
    // one above 9 and therefore single.
    DoubleCopyDetector detector(7, 0.25);
    detector.observe(9, 3.5, textPayload("hello"), true);
    // The sample identifies the text by its fingerprint instead of holding the text itself.
    EXPECT_EQ(
        detector.pendingSample(),
        (DoubleCopyPublicationSample{.payload = {DoubleCopyPayloadIdentity::Text{CopiedTextFingerprint::make("hello")}},
                                     .mutationClass = Mutation::composite,
                                     .timestamp = 3.5}));

    // An unchanged count leaves the pending copy exactly as it was.
    const auto pending = detector.pendingSample();
    // The count outweighs the payload: with 9 already seen, even files in place of text are
    // reported as unchanged.
    EXPECT_EQ(detector.observe(9, 3.625, filesPayload({"file:///x"}), true), Result{Result::Unchanged{}});
    EXPECT_EQ(detector.pendingSample(), pending);

    detector.observe(10, 4.0, imagePayload("bytes"), true);
    // An image's identity carries neither bytes nor type, which is why any two images can pair.
    EXPECT_EQ(detector.pendingSample(), (DoubleCopyPublicationSample{.payload = {DoubleCopyPayloadIdentity::Image{}},
                                                                     .mutationClass = Mutation::single,
                                                                     .timestamp = 4.0}));
}

TEST(DoubleCopyDetector, AnIntervalThatIsNotANumberRearms)
{
    DoubleCopyDetector detector(0, 0.25);
    detector.observe(1, 0.0, textPayload("a"), true);
    // NaN minus 0.0 is NaN, and ordered comparisons with NaN are false, so a test that merely
    // rejects intervals above the threshold would wrongly let this one trigger.
    const auto result = detector.observe(2, std::nan(""), textPayload("a"), true);
    // The alternative is checked by itself because NaN is unequal to itself, so comparing whole
    // results would fail. ASSERT stops the test before the interval is dereferenced on a result
    // that may have none.
    ASSERT_TRUE(std::holds_alternative<Result::Rearmed>(result.value));
    EXPECT_TRUE(std::isnan(*result.interval()));
    EXPECT_TRUE(detector.pendingSample().has_value());
}

TEST(DoubleCopyDetector, NewThresholdJudgesThePendingCopy)
{
    // The pending copy is judged when the next one arrives, with the threshold then in force: an
    // interval of 0.5 triggers at the new limit of 0.5, though the old 0.25 would have refused it.
    DoubleCopyDetector widened(0, 0.25);
    widened.observe(1, 0.0, textPayload("a"), true);
    widened.updateThreshold(0.5);
    EXPECT_EQ(widened.threshold(), 0.5);
    EXPECT_EQ(widened.observe(2, 0.5, textPayload("a"), true), Result{Result::Triggered{0.5}});

    // The reverse case: 0.25 lay inside the old limit of 0.5 but exceeds 0.125, so the second copy
    // becomes the pending one.
    DoubleCopyDetector narrowed(0, 0.5);
    narrowed.observe(1, 0.0, textPayload("a"), true);
    narrowed.updateThreshold(0.125);
    EXPECT_EQ(narrowed.observe(2, 0.25, textPayload("a"), true), Result{Result::Rearmed{0.25}});
}

TEST(DoubleCopyDetector, ResetForgetsOnlyThePendingCopy)
{
    DoubleCopyDetector detector(0, 0.25);
    // A count differing from the observed one asks for inspection, even a lower one, since observe
    // has to take that over too.
    EXPECT_FALSE(detector.requiresInspection(0));
    EXPECT_TRUE(detector.requiresInspection(1));
    EXPECT_TRUE(detector.requiresInspection(-1));

    // Takes the same arguments as observe and updates the same state, but answers just whether
    // this copy completed a pair.
    EXPECT_FALSE(detector.register_(1, 0.0, textPayload("a"), true));
    detector.reset();
    EXPECT_FALSE(detector.pendingSample().has_value());
    // Keeping the count matters: the publication already seen would still be judged unchanged and
    // could not arm the detector a second time.
    EXPECT_EQ(detector.observedChangeCount(), 1);
    EXPECT_EQ(detector.threshold(), 0.25);
    EXPECT_FALSE(detector.register_(2, 0.125, textPayload("a"), true)); // arms again
    EXPECT_TRUE(detector.register_(3, 0.25, textPayload("a"), true));
}

TEST(DoubleCopyDetectorDeathTest, RefusesAThresholdThatIsNotAboveZero)
{
    // This style runs the dying statement in a newly started copy of the test program instead of
    // continuing from a plain fork, which is unreliable once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // NaN is the awkward value: threshold <= 0 is false for it, so the check has to require
    // threshold > 0 instead.
    for (double threshold : {0.0, -0.1, std::nan("")}) {
        SCOPED_TRACE(threshold);
        // Built with a valid threshold, so the death can only come from the update.
        DoubleCopyDetector detector(0, 0.25);
        EXPECT_DEATH(detector.updateThreshold(threshold), "");
    }
}
