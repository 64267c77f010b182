/*
 * Checks the broker that counts pins on a presentation, the handles it gives out, and the registry
 * through which such a service is found. Taking a pin returns a handle with a token, and the
 * broker counts as pinned until the last outstanding token is released. Subscribers get the
 * current state on subscribing and afterwards only the flips between pinned and unpinned. Handles
 * may be released twice, dropped unreleased or outlive the broker. Service lookups go by key type
 * and fall back to that key's default.
 */
#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/TarrowEnvironmentValues.h"
#include "TarrowKit/App/TarrowPresentationPinHandle.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"

#include "ManualTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what a broker publishes. values is declared before subscription because the current
// state arrives while sink is still running in the constructor, and the vector must exist by then.
struct PinnedRecorder {
    explicit PinnedRecorder(TarrowPresentationPinning& broker)
        : subscription(broker.pinChanges().sink([this](bool pinned) { values.push_back(pinned); }))
    {
    }
    std::vector<bool> values;
    Subscription subscription;
};

class TarrowPresentationPinningTests : public ::testing::TestWithParam<bool> {};

// Runs once for each release order, since the state may depend on how many pins are left but not
// on which one goes first.
TEST_P(TarrowPresentationPinningTests, OnlyTheFirstPinAndTheLastReleaseArePublished)
{
    const bool releaseFirstPinFirst = GetParam();
    auto broker = TarrowPresentationPinning::make();
    PinnedRecorder recorder(*broker);
    auto first = broker->pin();
    auto second = broker->pin();
    EXPECT_EQ(first->token(), 1);
    EXPECT_EQ(second->token(), 2);
    (releaseFirstPinFirst ? first : second)->release();
    EXPECT_TRUE(broker->isPinned());
    (releaseFirstPinFirst ? second : first)->release();
    EXPECT_FALSE(broker->isPinned());
    // The leading false is the state at subscription. The second pin and the first release leave
    // the broker pinned and so add nothing.
    EXPECT_EQ(recorder.values, (std::vector<bool>{false, true, false}));
    // The handle is a temporary that is read and dropped at once. Tokens 1 and 2 are both free by
    // now, and still the count goes on to 3.
    EXPECT_EQ(broker->pin()->token(), 3) << "tokens are never reused";
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, TarrowPresentationPinningTests, ::testing::Bool());

TEST(TarrowPresentationPinning, ForeignOrRepeatedReleasesChangeNothing)
{
    auto broker = TarrowPresentationPinning::make();
    auto kept = broker->pin();
    auto released = broker->pin();
    // Subscribes after both pins were taken, so the first recorded value is true.
    PinnedRecorder recorder(*broker);
    released->release();
    released->release();
    // Goes round the handle and gives the broker a token that is already released, then one it
    // never issued. Neither may use up the pin that kept still holds.
    broker->release(released->token());
    broker->release(42);
    EXPECT_TRUE(broker->isPinned());
    EXPECT_EQ(recorder.values, (std::vector<bool>{true}));
    kept->release();
    EXPECT_EQ(recorder.values, (std::vector<bool>{true, false}));
}

TEST(TarrowPresentationPinning, AnUnreleasedHandleReleasesItsPinOnTheNextTurnAfterItsTeardown)
{
    auto broker = TarrowPresentationPinning::make();
    PinnedRecorder recorder(*broker);
    auto handle = broker->pin("file-picker");
    // Destroying a handle without release only schedules the release, so the pin and its reason
    // last until the event loop has run.
    handle.reset();
    EXPECT_TRUE(broker->isPinned()) << "not during the teardown";
    runPendingEvents();
    EXPECT_FALSE(broker->isPinned());
    EXPECT_TRUE(broker->activeReasons().empty());
    EXPECT_EQ(recorder.values, (std::vector<bool>{false, true, false}));
}

TEST(TarrowPresentationPinning, AHandleOutlivingItsBrokerDoesNothing)
{
    auto broker = TarrowPresentationPinning::make();
    auto released = broker->pin();
    auto held = broker->pin();
    released->release();
    broker.reset();
    // The broker is gone, so there is nothing to notify, but the handle must still mark itself as
    // released.
    held->release();
    EXPECT_TRUE(held->isReleased());
    // Built by hand with an empty weak pointer to reach the destructor's path for an unreleased
    // handle that has no broker. The events run at the end would expose any deferred release that
    // still tried to use one.
    auto unreleased = std::make_unique<TarrowPresentationPinHandle>(std::weak_ptr<TarrowPresentationPinning>(), 7);
    unreleased.reset();
    released.reset();
    runPendingEvents();
}

TEST(TarrowPresentationPinning, ActiveReasonsFollowTheOrderPinsWereTakenAndSkipPinsWithoutOne)
{
    auto broker = TarrowPresentationPinning::make();
    auto picker = broker->pin("file-picker");
    auto unnamed = broker->pin();
    auto modifier = broker->pin("view-modifier");
    // The unnamed pin leaves no gap or empty string in the list, though it still keeps the broker
    // pinned.
    EXPECT_EQ(broker->activeReasons(), (std::vector<std::string_view>{"file-picker", "view-modifier"}));
    picker->release();
    EXPECT_EQ(broker->activeReasons(), (std::vector<std::string_view>{"view-modifier"}));
}

// Has the same Value type as TarrowPresentationPinningKey but a null default, so a registry that
// looked services up by value type would return the wrong entry.
struct OtherBrokerKey {
    using Value = std::shared_ptr<TarrowPresentationPinning>;
    static Value defaultValue() { return nullptr; }
};

TEST(AppServices, LookupsGiveTheRegisteredServiceElseTheKeysSharedDefault)
{
    AppServices services;
    const auto sharedDefault = services.resolve<TarrowPresentationPinningKey>();
    ASSERT_NE(sharedDefault, nullptr);
    EXPECT_EQ(services.resolve<TarrowPresentationPinningKey>(), sharedDefault);
    // Even a separate, temporary registry gives the same object, so the default belongs to the key
    // and not to a registry.
    EXPECT_EQ(AppServices().resolve<TarrowPresentationPinningKey>(), sharedDefault);

    const auto first = TarrowPresentationPinning::make();
    const auto second = TarrowPresentationPinning::make();
    services.register_<TarrowPresentationPinningKey>(first);
    EXPECT_EQ(services.resolve<TarrowPresentationPinningKey>(), first);
    // Registering again under the same key replaces the earlier service.
    services.register_<TarrowPresentationPinningKey>(second);
    EXPECT_EQ(services.resolve<TarrowPresentationPinningKey>(), second);
    EXPECT_EQ(services.resolve<OtherBrokerKey>(), nullptr) << "a key with the same service type is its own entry";
}

TEST(AppServices, ViewsOutsideAnyModuleSeeOneEmptyRegistryAndNoShellState)
{
    // A null widget has no parents to search, so every field is a default. The registry found
    // there has no entry for the key and therefore resolves to the key's shared default.
    const TarrowEnvironmentValues& values = TarrowEnvironmentValues::of(nullptr);
    ASSERT_EQ(values.appServices, AppServices::environmentDefault());
    EXPECT_EQ(values.appServices->resolve<TarrowPresentationPinningKey>(),
              TarrowPresentationPinningKey::defaultValue());
    EXPECT_EQ(values.appState, nullptr);
}

} // namespace
