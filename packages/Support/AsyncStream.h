#pragma once

#include "Support/CancellationError.h"
#include "Support/CancellationToken.h"
#include "Support/Wakeup.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

template <typename T>
class AsyncStream;

// The producing side of an AsyncStream: yields elements, then finishes normally or
// with an error, exactly once. Calls after the end (or after the consumer stopped)
// do nothing. Main thread only.
template <typename T>
class AsyncStreamContinuation {
public:
    void yield(T element) const
    {
        if (state_->ended) {
            return;
        }
        state_->buffer.push_back(std::move(element));
        state_->wakeConsumer();
    }

    void finish() const { state_->end(nullptr); }
    void fail(std::exception_ptr error) const { state_->end(std::move(error)); }

    // How many yielded elements the consumer has not taken yet.
    std::size_t bufferedCount() const { return state_->buffer.size(); }

    // For a producer that bounds the buffer: resumes once fewer than `capacity` elements
    // wait for the consumer, at once when that already holds, and also when the stream
    // ends or stops (the producer then sees its token cancelled).
    QCoro::Task<> roomFor(std::size_t capacity) const { return AsyncStream<T>::waitForRoom(state_, capacity); }

private:
    friend class AsyncStream<T>;
    explicit AsyncStreamContinuation(std::shared_ptr<typename AsyncStream<T>::State> state) : state_(std::move(state))
    {
    }

    std::shared_ptr<typename AsyncStream<T>::State> state_;
};

// A stream of elements produced by a coroutine that starts when the stream is made
// (its body runs on the next turn of the event loop), buffers without limit (unless the
// producer waits for room) and ends exactly once, normally or with an error. Stopping
// the stream (cancel(), destroying it, or cancelling the token it was made with)
// cancels the producer's token at once; a consumer waiting in next() then gets
// CancellationError. Main thread only.
//
// The producer is a function (not a capturing coroutine lambda) returning the
// producing coroutine, which receives the continuation and its cancellation token:
//   AsyncStream<int>::make([n](auto continuation, auto token) { return countTo(n, continuation, token); });
template <typename T>
class AsyncStream {
public:
    using Continuation = AsyncStreamContinuation<T>;
    using Producer = std::function<QCoro::Task<>(Continuation, CancellationToken)>;

    // The producer's token is a child of `parent`: cancelling the parent stops the stream.
    static AsyncStream make(Producer producer, const CancellationToken& parent = CancellationToken())
    {
        auto state = std::make_shared<State>(parent.makeChild());
        std::weak_ptr<State> weakState = state;
        state->cancellation = state->producerToken.onCancel([weakState] {
            if (auto strong = weakState.lock()) {
                strong->stop();
            }
        });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, producer = std::move(producer)] {
                if (state->ended) {
                    return;
                }
                runProducer(producer(Continuation(state), state->producerToken), state);
            },
            Qt::QueuedConnection);
        return AsyncStream(std::move(state));
    }

    // A stream that has already ended, with no elements.
    AsyncStream() : state_(std::make_shared<State>(CancellationToken())) { state_->ended = true; }

    AsyncStream(AsyncStream&& other) noexcept = default;
    AsyncStream& operator=(AsyncStream&& other) noexcept
    {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { cancel(); }

    // The next element; nullopt once the stream finished normally. Rethrows the
    // producer's error after the elements buffered before it; throws CancellationError
    // once the stream was stopped.
    QCoro::Task<std::optional<T>> next() { return nextElement(state_); }

    // Stops the stream and cancels its producer; buffered elements are dropped.
    void cancel()
    {
        if (state_) {
            state_->producerToken.cancel();
        }
    }

    // The token the producer watches; cancelled when the stream stops.
    const CancellationToken& token() const { return state_->producerToken; }

private:
    friend class AsyncStreamContinuation<T>;

    struct State {
        explicit State(CancellationToken token) : producerToken(std::move(token)) {}

        CancellationToken producerToken;
        CancellationRegistration cancellation;
        std::deque<T> buffer;
        bool ended = false;
        bool stopped = false;
        std::exception_ptr error;
        std::shared_ptr<Wakeup> waiter;
        std::shared_ptr<Wakeup> producerWaiter;
        std::size_t producerCapacity = 0;

        void wakeConsumer()
        {
            if (auto wakeup = std::exchange(waiter, nullptr)) {
                wakeup->resume();
            }
        }

        void wakeProducer()
        {
            if (auto wakeup = std::exchange(producerWaiter, nullptr)) {
                wakeup->resume();
            }
        }

        void end(std::exception_ptr failure)
        {
            if (ended) {
                return;
            }
            ended = true;
            error = std::move(failure);
            wakeConsumer();
            wakeProducer();
        }

        void stop()
        {
            stopped = true;
            buffer.clear();
            end(nullptr);
        }
    };

    explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

    static QCoro::Task<> runProducer(QCoro::Task<> producing, std::shared_ptr<State> state)
    {
        std::exception_ptr failure;
        try {
            co_await std::move(producing);
        } catch (...) {
            failure = std::current_exception();
        }
        state->end(std::move(failure));
    }

    static QCoro::Task<std::optional<T>> nextElement(std::shared_ptr<State> state)
    {
        while (true) {
            if (state->stopped) {
                throw CancellationError();
            }
            if (!state->buffer.empty()) {
                std::optional<T> element(std::move(state->buffer.front()));
                state->buffer.pop_front();
                if (state->producerWaiter && state->buffer.size() < state->producerCapacity) {
                    state->wakeProducer();
                }
                co_return element;
            }
            if (state->ended) {
                if (state->error) {
                    std::rethrow_exception(state->error);
                }
                co_return std::optional<T>();
            }
            state->waiter = Wakeup::make();
            co_await state->waiter->wait();
        }
    }

    static QCoro::Task<> waitForRoom(std::shared_ptr<State> state, std::size_t capacity)
    {
        while (!state->ended && state->buffer.size() >= capacity) {
            state->producerCapacity = capacity;
            state->producerWaiter = Wakeup::make();
            auto waiter = state->producerWaiter;
            co_await waiter->wait();
        }
    }

    std::shared_ptr<State> state_;
};
