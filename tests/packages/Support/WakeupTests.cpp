#include "Support/AsyncStream.h"
#include "Support/Wakeup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

QCoro::Task<> waitThenNote(std::shared_ptr<Wakeup> wakeup, int name, std::vector<int>* resumed)
{
    co_await wakeup->wait();
    resumed->push_back(name);
}

// Waits for `start`, then yields 7.
QCoro::Task<> yieldWhenWoken(std::shared_ptr<Wakeup> start, AsyncStream<int>::Continuation continuation,
                             CancellationToken)
{
    co_await start->wait();
    continuation.yield(7);
}

// Passes on every element of `inner` ten times larger.
QCoro::Task<> multiplyByTen(std::shared_ptr<AsyncStream<int>> inner, AsyncStream<int>::Continuation continuation,
                            CancellationToken)
{
    while (const auto element = co_await inner->next()) {
        continuation.yield(*element * 10);
    }
}

QCoro::Task<> keepFirst(std::shared_ptr<AsyncStream<int>> stream, std::optional<int>* first)
{
    *first = co_await stream->next();
}

// Runs an event loop of its own until `other` has resumed the coroutine waiting on it.
QCoro::Task<> waitInANestedLoop(std::shared_ptr<Wakeup> wakeup, std::shared_ptr<Wakeup> other,
                                const std::vector<int>* resumed, bool* sawOther)
{
    co_await wakeup->wait();
    other->resume();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!resumed->empty()) {
            loop.quit();
        }
    });
    poll.start(0);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit); // a guard against hanging, not a measure
    loop.exec();
    *sawOther = !resumed->empty();
}

} // namespace

TEST(Wakeup, ResumesOnTheEventLoopInTheOrderOfWaking)
{
    std::vector<int> resumed;
    std::vector<std::shared_ptr<Wakeup>> wakeups;
    for (int name = 0; name < 3; ++name) {
        wakeups.push_back(Wakeup::make());
        waitThenNote(wakeups.back(), name, &resumed);
    }
    wakeups[2]->resume();
    wakeups[0]->resume();
    wakeups[1]->resume();
    EXPECT_TRUE(resumed.empty()) << "never inside the caller of resume()";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(resumed, (std::vector{2, 0, 1}));
}

// Each link of a chain of streams wakes the next: the element reaches the end within the one
// turn of the event loop that resumes the first, not one turn per link.
TEST(Wakeup, AnElementPassesAlongAChainOfStreamsInOneTurn)
{
    auto start = Wakeup::make();
    auto stream = std::make_shared<AsyncStream<int>>(AsyncStream<int>::make(
        [start](auto continuation, auto token) { return yieldWhenWoken(start, continuation, token); }));
    for (int link = 0; link < 4; ++link) {
        stream = std::make_shared<AsyncStream<int>>(AsyncStream<int>::make(
            [inner = stream](auto continuation, auto token) { return multiplyByTen(inner, continuation, token); }));
    }
    std::optional<int> first;
    keepFirst(stream, &first);
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(); // every producer starts and waits
    }
    ASSERT_FALSE(first.has_value());

    start->resume();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(first, 70'000);
}

// A coroutine resumed by the event loop that runs an event loop of its own still sees the
// coroutines woken meanwhile resume.
TEST(Wakeup, ResumesWhileAResumedCoroutineRunsANestedEventLoop)
{
    std::vector<int> resumed;
    bool sawOther = false;
    auto outer = Wakeup::make();
    auto other = Wakeup::make();
    waitInANestedLoop(outer, other, &resumed, &sawOther);
    waitThenNote(other, 1, &resumed);
    outer->resume();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(sawOther);
    EXPECT_EQ(resumed, (std::vector{1}));
}
