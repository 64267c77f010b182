#include "RunTask.h"

#include "Support/AsyncStream.h"
#include "Support/Wakeup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Yields 1..count, then finishes, or fails with `failure` when it is set.
QCoro::Task<> countTo(int count, std::string failure, AsyncStream<int>::Continuation continuation, CancellationToken)
{
    for (int value = 1; value <= count; ++value) {
        continuation.yield(value);
    }
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    co_return;
}

// Yields once, then waits until cancelled; records that it saw the cancellation.
QCoro::Task<> yieldThenStall(std::shared_ptr<bool> sawCancel, AsyncStream<int>::Continuation continuation,
                             CancellationToken token)
{
    continuation.yield(7);
    auto wakeup = Wakeup::make();
    auto registration = token.onCancel([wakeup] { wakeup->cancel(); });
    try {
        co_await wakeup->wait();
    } catch (const CancellationError&) {
        *sawCancel = true;
        throw;
    }
}

// Passes on every element of an inner stream made with this layer's token.
QCoro::Task<> relay(std::shared_ptr<bool> innerSawCancel, AsyncStream<int>::Continuation continuation,
                    CancellationToken token)
{
    auto inner = AsyncStream<int>::make(
        [innerSawCancel](auto innerContinuation, auto innerToken) {
            return yieldThenStall(innerSawCancel, innerContinuation, innerToken);
        },
        token);
    while (auto element = co_await inner.next()) {
        continuation.yield(*element * 10);
    }
}

// Yields 1..count, never more than `capacity` waiting for the consumer; records the
// most it ever saw waiting, and whether it ended by seeing its token cancelled.
struct BoundedRun {
    std::size_t mostBuffered = 0;
    bool sawCancel = false;
};
QCoro::Task<> countWithin(int count, std::size_t capacity, std::shared_ptr<BoundedRun> run,
                          AsyncStream<int>::Continuation continuation, CancellationToken token)
{
    for (int value = 1; value <= count; ++value) {
        co_await continuation.roomFor(capacity);
        if (token.isCancelled()) {
            run->sawCancel = true;
            co_return;
        }
        continuation.yield(value);
        run->mostBuffered = std::max(run->mostBuffered, continuation.bufferedCount());
    }
}

QCoro::Task<std::vector<int>> collect(AsyncStream<int>& stream)
{
    std::vector<int> elements;
    while (auto element = co_await stream.next()) {
        elements.push_back(*element);
    }
    co_return elements;
}

AsyncStream<int> counting(int count, std::string failure = {})
{
    return AsyncStream<int>::make(
        [count, failure](auto continuation, auto token) { return countTo(count, failure, continuation, token); });
}

} // namespace

TEST(AsyncStream, DeliversBufferedElementsThenTheEnd)
{
    auto stream = counting(3);
    EXPECT_EQ(runTask(collect(stream)), (std::vector{1, 2, 3}));
    EXPECT_EQ(runTask(stream.next()), std::nullopt) << "the end stays the end";
}

TEST(AsyncStream, DeliversElementsBeforeTheProducersError)
{
    auto stream = counting(2, "broken");
    EXPECT_EQ(runTask(stream.next()), 1);
    EXPECT_EQ(runTask(stream.next()), 2);
    EXPECT_THROW(runTask(stream.next()), std::runtime_error);
}

TEST(AsyncStream, StartsItsProducerOnTheNextTurnOfTheEventLoop)
{
    bool started = false;
    auto stream = AsyncStream<int>::make([&started](auto continuation, auto token) {
        started = true;
        return countTo(0, {}, continuation, token);
    });
    EXPECT_FALSE(started);
    QCoreApplication::processEvents();
    EXPECT_TRUE(started);
}

TEST(AsyncStream, StoppingReachesTheProducerAndTheWaitingConsumer)
{
    struct Case {
        const char* name;
        std::function<void(AsyncStream<int>&, CancellationToken&)> stop;
    };
    const std::vector<Case> cases = {
        {"cancel()", [](auto& stream, auto&) { stream.cancel(); }},
        {"parent token", [](auto&, auto& parent) { parent.cancel(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto sawCancel = std::make_shared<bool>(false);
        CancellationToken parent;
        auto stream = AsyncStream<int>::make(
            [sawCancel](auto continuation, auto token) { return yieldThenStall(sawCancel, continuation, token); },
            parent);
        EXPECT_EQ(runTask(stream.next()), 7);
        auto waiting = stream.next();
        QCoreApplication::processEvents();
        testCase.stop(stream, parent);
        EXPECT_THROW(runTask(std::move(waiting)), CancellationError);
        QCoreApplication::processEvents();
        EXPECT_TRUE(*sawCancel);
    }
}

TEST(AsyncStream, DestroyingAChainCancelsEveryInnerProducer)
{
    auto innerSawCancel = std::make_shared<bool>(false);
    {
        auto outer = AsyncStream<int>::make(
            [innerSawCancel](auto continuation, auto token) { return relay(innerSawCancel, continuation, token); });
        EXPECT_EQ(runTask(outer.next()), 70);
    }
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(*innerSawCancel);
}

TEST(AsyncStream, AProducerWaitingForRoomHoldsAtMostItsCapacity)
{
    auto run = std::make_shared<BoundedRun>();
    auto stream = AsyncStream<int>::make(
        [run](auto continuation, auto token) { return countWithin(10, 3, run, continuation, token); });
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents(); // a consumer that is away for a while
    }
    EXPECT_EQ(run->mostBuffered, 3u);
    EXPECT_EQ(runTask(collect(stream)), (std::vector{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(run->mostBuffered, 3u);
}

TEST(AsyncStream, StoppingResumesAProducerWaitingForRoom)
{
    auto run = std::make_shared<BoundedRun>();
    auto stream = AsyncStream<int>::make(
        [run](auto continuation, auto token) { return countWithin(10, 1, run, continuation, token); });
    EXPECT_EQ(runTask(stream.next()), 1);
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    stream.cancel();
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(run->sawCancel);
}
