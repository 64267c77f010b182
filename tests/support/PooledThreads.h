#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Qt's pooled threads, to which its raster engine hands the pieces of a large fill or image,
// as /proc counts them: a drawing that should stay on the calling thread wakes none of them.
struct PooledThreads {
    // The /proc folders of the pooled threads.
    static std::vector<std::filesystem::path> all()
    {
        std::vector<std::filesystem::path> threads;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name == "Thread (pooled)") {
                threads.push_back(task.path());
            }
        }
        return threads;
    }

    // The context switches of each pooled thread so far, by thread id.
    static std::map<std::string, long> switches()
    {
        std::map<std::string, long> counts;
        for (const auto& thread : all()) {
            std::ifstream status(thread / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
                    counts[thread.filename()] += std::stol(line.substr(line.find(':') + 1));
                }
            }
        }
        return counts;
    }

    // Waits until every pooled thread sleeps: a thread that has just finished its job still
    // counts a switch or two as it goes to sleep, more on a busy machine, where it is also
    // preempted.
    static void waitUntilAsleep()
    {
        const auto sleeping = [] {
            return std::ranges::all_of(all(), [](const std::filesystem::path& thread) {
                std::string stat;
                std::getline(std::ifstream(thread / "stat"), stat);
                const auto state = stat.rfind(") ");
                return state == std::string::npos || stat[state + 2] == 'S';
            });
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!sleeping() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // How often the pooled threads woke between two counts; a thread that began woke at least once.
    static long wakeUpsBetween(const std::map<std::string, long>& before, const std::map<std::string, long>& after)
    {
        long wakeUps = 0;
        for (const auto& [thread, count] : after) {
            const auto earlier = before.find(thread);
            wakeUps += earlier == before.end() ? std::max(count, 1L) : count - earlier->second;
        }
        return wakeUps;
    }
};
