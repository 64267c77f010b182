/*
 * Pins down when and to whom Published hands a new value. observe reports an assignment before it
 * is stored, sink starts with the current value, and sinkRemovingDuplicates leaves out repeats.
 * The Subscription they return keeps the callback registered, so the tests hold it in a local even
 * where it is not used again. Later tests change the set of observers while a notification is
 * under way, and let a subscription outlive its property.
 */
#include "Support/Published.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(Published, ObserversSeeTheNewValueWhileThePropertyStillHoldsTheOldOne)
{
    Published<int> property(1);
    std::vector<std::pair<int, int>> seen; // (handed value, value() at that moment)
    // The callback reads the property in the middle of the assignment: handed 2 it still finds 1,
    // handed 3 it finds 2. The initial 1 is not reported, since observe waits for the next
    // assignment.
    auto subscription = property.observe([&](const int& value) { seen.emplace_back(value, property.value()); });

    property = 2;
    property.set(3);

    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}}));
    EXPECT_EQ(property.value(), 3);
    EXPECT_EQ(property(), 3);
}

TEST(Published, EveryAssignmentNotifiesAlsoOfAnUnchangedValue)
{
    Published<std::string> property("a");
    std::vector<std::string> observed;
    std::vector<std::string> sunk;
    auto observation = property.observe([&](const std::string& value) { observed.push_back(value); });
    auto sink = property.sink([&](const std::string& value) { sunk.push_back(value); });

    property = "a";
    property = "a";
    property = "b";

    EXPECT_EQ(observed, (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(sunk, (std::vector<std::string>{"a", "a", "a", "b"})); // the current value first
}

TEST(Published, SinkRemovingDuplicatesHandsOnOnlyChanges)
{
    Published<int> property(1);
    std::vector<int> seen;
    auto subscription = property.sinkRemovingDuplicates([&](const int& value) { seen.push_back(value); });

    // The initial 1 is handed over on subscribing, so the first 1 here is a repeat. 2 passes, the
    // second 2 does not, 1 passes because it differs from 2, the next 1 does not, and 3 passes.
    for (int value : {1, 2, 2, 1, 1, 3}) {
        property = value;
    }

    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 3}));
}

TEST(Published, EachSinkRemovingDuplicatesKeepsItsOwnLastValue)
{
    Published<int> property(1);
    std::vector<int> early;
    std::vector<int> late;
    auto first = property.sinkRemovingDuplicates([&](const int& value) { early.push_back(value); });
    property = 2;
    auto second = property.sinkRemovingDuplicates([&](const int& value) { late.push_back(value); });
    // Both sinks last saw 2, the early one by assignment and the late one on subscribing, so
    // neither reports this. The 1 that follows reaches both, although the early sink had seen a 1
    // before: only the last value counts.
    property = 2;
    property = 1;

    EXPECT_EQ(early, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(late, (std::vector<int>{2, 1}));
}

TEST(Published, CancelledMovedOverOrDestroyedSubscriptionStopsNotifications)
{
    Published<int> property;
    int cancelledCalls = 0;
    int destroyedCalls = 0;
    int replacedCalls = 0;
    int keptCalls = 0;
    auto cancelled = property.observe([&](const int&) { ++cancelledCalls; });
    auto replaced = property.observe([&](const int&) { ++replacedCalls; });
    {
        // Goes out of scope at the closing brace, before the property is assigned.
        auto destroyed = property.observe([&](const int&) { ++destroyedCalls; });
    }
    cancelled.cancel();
    cancelled.cancel(); // a second cancel does nothing
    // The new observer is registered first; then the move assignment ends the subscription held so
    // far and takes over the new one.
    replaced = property.observe([&](const int&) { ++keptCalls; });

    property = 5;

    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(destroyedCalls, 0);
    EXPECT_EQ(replacedCalls, 0);
    EXPECT_EQ(keptCalls, 1);
}

TEST(Published, ObserverMayCancelItsOwnSubscriptionWhileNotified)
{
    Published<int> property;
    std::vector<int> seen;
    // Declared ahead of its assignment, because the lambda refers to it and needs an object to
    // cancel.
    Subscription subscription;
    subscription = property.observe([&](const int& value) {
        seen.push_back(value);
        // Cancels the callback that is running, so it comes last and nothing captured is used
        // after it.
        subscription.cancel();
    });

    property = 1;
    property = 2;

    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST(Published, ObserverCancellingALaterObserverDuringNotificationSkipsIt)
{
    Published<int> property;
    int laterCalls = 0;
    Subscription later;
    // later is still empty here and is filled before the assignment. This observer was registered
    // earlier and has its turn earlier, so the cancel arrives before later is reached.
    auto first = property.observe([&](const int&) { later.cancel(); });
    later = property.observe([&](const int&) { ++laterCalls; });

    property = 1;

    EXPECT_EQ(laterCalls, 0);
}

TEST(Published, ObserverAddedDuringNotificationHearsOnlyLaterAssignments)
{
    Published<int> property;
    std::vector<int> added;
    Subscription addedSubscription;
    bool subscribed = false;
    auto first = property.observe([&](const int&) {
        // Without the flag the second assignment would replace the new subscription, and the
        // observer under test would be gone before it heard 2.
        if (!subscribed) {
            subscribed = true;
            addedSubscription = property.observe([&](const int& value) { added.push_back(value); });
        }
    });

    property = 1;
    property = 2;

    EXPECT_EQ(added, (std::vector<int>{2}));
}

TEST(Published, SubscriptionOutlivingThePropertyIsHarmless)
{
    Subscription subscription;
    {
        Published<std::string> property("x");
        subscription = property.sink([](const std::string&) {});
    }
    // The property is already destroyed, so cancel has to cope with having nothing left to
    // unregister from. Getting past this line is the whole check.
    subscription.cancel();
    SUCCEED();
}

TEST(Published, AfterAssignmentRunsOnceEveryAssignmentIsStoredAndTold)
{
    Published<int> property(1);
    std::vector<std::string> events;
    auto subscription =
        property.observe([&](const int& value) { events.push_back("observer " + std::to_string(value)); });
    // Reads the property itself: "after 2" shows that the value is stored by now, while an
    // observer would still find the old one.
    property.setAfterAssignment([&] { events.push_back("after " + std::to_string(property.value())); });

    property = 2;
    property = 2; // an unchanged value counts too

    EXPECT_EQ(events, (std::vector<std::string>{"observer 2", "after 2", "observer 2", "after 2"}));
}
