#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Loops that keep every core busy, twice over, as on a loaded machine, until destroyed.
class BusyThreads {
public:
    BusyThreads()
    {
        const unsigned count = 2 * std::max(1U, std::thread::hardware_concurrency());
        for (unsigned index = 0; index < count; ++index) {
            threads_.emplace_back([this] {
                while (!stopping_.load(std::memory_order_relaxed)) {}
            });
        }
    }
    ~BusyThreads()
    {
        stopping_ = true;
        for (auto& thread : threads_) {
            thread.join();
        }
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};
