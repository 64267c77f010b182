#include "Support/CancellationError.h"
#include "Support/CancellationToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(CancellationToken, CancelRunsEachCallbackOnceAndCopiesShareTheState)
{
    CancellationToken token;
    const CancellationToken copy = token;
    int first = 0;
    int second = 0;
    auto firstRegistration = token.onCancel([&] { ++first; });
    auto secondRegistration = copy.onCancel([&] { ++second; });

    EXPECT_FALSE(copy.isCancelled());
    EXPECT_NO_THROW(copy.throwIfCancelled());
    copy.cancel();
    token.cancel();

    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(CancellationToken, OnCancelOfACancelledTokenRunsAtOnce)
{
    CancellationToken token;
    token.cancel();
    int calls = 0;
    auto registration = token.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    token.cancel();
    EXPECT_EQ(calls, 1);
}

TEST(CancellationToken, DestroyedOrResetRegistrationDoesNotRun)
{
    CancellationToken token;
    int destroyedCalls = 0;
    int resetCalls = 0;
    int movedCalls = 0;
    {
        auto registration = token.onCancel([&] { ++destroyedCalls; });
    }
    auto resetRegistration = token.onCancel([&] { ++resetCalls; });
    resetRegistration.reset();
    CancellationRegistration moved = token.onCancel([&] { ++movedCalls; });
    CancellationRegistration target = std::move(moved);

    token.cancel();

    EXPECT_EQ(destroyedCalls, 0);
    EXPECT_EQ(resetCalls, 0);
    EXPECT_EQ(movedCalls, 1);
}

TEST(CancellationToken, MoveAssigningOverARegistrationUnregistersTheOldOne)
{
    CancellationToken token;
    int replacedCalls = 0;
    int keptCalls = 0;
    auto registration = token.onCancel([&] { ++replacedCalls; });
    registration = token.onCancel([&] { ++keptCalls; });
    token.cancel();
    EXPECT_EQ(replacedCalls, 0);
    EXPECT_EQ(keptCalls, 1);
}

TEST(CancellationToken, RegistrationOutlivingItsTokenIsHarmless)
{
    CancellationRegistration registration;
    {
        CancellationToken token;
        registration = token.onCancel([] {});
    }
    registration.reset();
    SUCCEED();
}

TEST(CancellationToken, ChildIsCancelledWithItsParentButNotTheOtherWayRound)
{
    CancellationToken parent;
    const CancellationToken child = parent.makeChild();
    const CancellationToken grandchild = child.makeChild();
    const CancellationToken sibling = parent.makeChild();
    int childCalls = 0;
    auto registration = grandchild.onCancel([&] { ++childCalls; });

    sibling.cancel();
    EXPECT_TRUE(sibling.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());

    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_TRUE(grandchild.isCancelled());
    EXPECT_EQ(childCalls, 1);
}

TEST(CancellationToken, ChildOfACancelledParentStartsCancelled)
{
    CancellationToken parent;
    parent.cancel();
    EXPECT_TRUE(parent.makeChild().isCancelled());
}

TEST(CancellationToken, ParentOutlivingADroppedChildCancelsCleanly)
{
    CancellationToken parent;
    {
        const CancellationToken child = parent.makeChild();
    }
    EXPECT_NO_THROW(parent.cancel());
    EXPECT_TRUE(parent.isCancelled());
}

TEST(CancellationToken, ThrowIfCancelledThrowsCancellationError)
{
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(token.throwIfCancelled(), CancellationError);
}

TEST(CancellationToken, CallbackMayRegisterOnTheTokenItIsCancelling)
{
    // Callbacks run outside the lock, so one that touches the token must not deadlock.
    CancellationToken token;
    int nestedCalls = 0;
    CancellationRegistration nested;
    auto registration = token.onCancel([&] {
        EXPECT_TRUE(token.isCancelled());
        nested = token.onCancel([&] { ++nestedCalls; });
    });
    token.cancel();
    EXPECT_EQ(nestedCalls, 1);
}

TEST(CancellationToken, ConcurrentCancelsRunEachCallbackOnce)
{
    for (int round = 0; round < 20; ++round) {
        CancellationToken token;
        std::atomic<int> calls = 0;
        auto registration = token.onCancel([&] { ++calls; });
        std::vector<std::jthread> threads;
        for (int index = 0; index < 4; ++index) {
            threads.emplace_back([token] { token.cancel(); });
        }
        threads.clear();
        ASSERT_EQ(calls.load(), 1);
    }
}
