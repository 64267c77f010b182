#pragma once

#include "Support/CancellationError.h"
#include "Support/CancellationToken.h"
#include "Support/Wakeup.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

// Lets keyring operations run one at a time, in the order they were asked for. An
// operation takes its place in the line when it asks (before its first suspension), so
// a removal asked after a save always runs after it. Main thread only.
class KeychainOperationQueue {
public:
    // The right to run; handing it on when it goes.
    struct Line;
    // The line outlives the queue for a turn that ends after it.
    class Turn {
    public:
        explicit Turn(std::shared_ptr<Line> line) : line_(std::move(line)) {}
        Turn(Turn&& other) noexcept = default;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn()
        {
            if (line_) {
                line_->handOn();
            }
        }

    private:
        std::shared_ptr<Line> line_;
    };

    struct Line {
        void handOn()
        {
            while (!waiting.empty()) {
                const auto next = waiting.front();
                waiting.pop_front();
                if (!next->isFinished()) {
                    next->resume();
                    return;
                }
            }
            busy = false;
        }

        bool busy = false;
        std::deque<std::shared_ptr<Wakeup>> waiting;
    };

    KeychainOperationQueue() = default;
    // Operations still waiting for their turn end with CancellationError.
    ~KeychainOperationQueue()
    {
        for (const auto& waiting : line_->waiting) {
            waiting->cancel();
        }
    }
    KeychainOperationQueue(const KeychainOperationQueue&) = delete;
    KeychainOperationQueue& operator=(const KeychainOperationQueue&) = delete;

    // Ends once every operation asked for earlier has ended. Throws CancellationError
    // when `cancellation` fires first; the place in the line is then given up.
    QCoro::Task<Turn> enter(CancellationToken cancellation)
    {
        const auto line = line_;
        cancellation.throwIfCancelled();
        if (!line->busy) {
            line->busy = true;
            co_return Turn(line);
        }
        const auto wakeup = Wakeup::make();
        line->waiting.push_back(wakeup);
        const CancellationRegistration registration = cancellation.onCancel([wakeup] { wakeup->cancel(); });
        try {
            co_await wakeup->wait();
        } catch (const CancellationError&) {
            std::erase(line->waiting, wakeup);
            throw;
        }
        co_return Turn(line);
    }

private:
    std::shared_ptr<Line> line_ = std::make_shared<Line>();
};
