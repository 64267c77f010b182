/*
 * Measures how often the process's other threads block, and how much CPU they use, while the
 * calling thread sits in an event loop. A helper thread takes a snapshot of per-thread switch
 * counts and CPU time, sleeps through the interval, takes a second one and turns the differences
 * into the result. The helper fills a result that lives on the caller's stack, so the caller reads
 * it only after the loop has quit and the helper has been joined.
 */
#include "IdleWakeups.h"

#include <QEventLoop>
#include <QMetaObject>

#include <sys/resource.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct ThreadCounts {
    std::string name;
    long voluntarySwitches = 0;
};

std::string firstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

long voluntarySwitches(const std::string& statusPath)
{
    std::ifstream file(statusPath);
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(file, line)) {
        // Matching only at position 0 matters: the "nonvoluntary_ctxt_switches:" line contains the
        // same key further in.
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return 0;
}

// Every thread of the process but `excluded`, by thread id.
std::map<long, ThreadCounts> threadCounts(long excluded)
{
    std::map<long, ThreadCounts> threads;
    DIR* directory = ::opendir("/proc/self/task");
    if (!directory) {
        return threads;
    }
    while (const dirent* entry = ::readdir(directory)) {
        // Skips "." and "..", on which std::stol would throw; the other entries are named by
        // thread id.
        if (entry->d_name[0] == '.') {
            continue;
        }
        const long id = std::stol(entry->d_name);
        if (id == excluded) {
            continue;
        }
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream status(folder + "/status");
        if (!status) {
            continue; // ended while we looked
        }
        threads[id] = ThreadCounts{firstLine(folder + "/comm"), voluntarySwitches(folder + "/status")};
    }
    ::closedir(directory);
    return threads;
}

double cpuSeconds(int who)
{
    rusage now{};
    getrusage(who, &now);
    // Microseconds become a fraction: 2 s and 500,000 µs give 2.5.
    const auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
    return seconds(now.ru_utime) + seconds(now.ru_stime);
}

// The process's CPU time less the calling thread's.
double othersCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF) - cpuSeconds(RUSAGE_THREAD);
}

} // namespace

std::string IdleWakeups::byThread() const
{
    if (threads.empty()) {
        return "none";
    }
    std::ostringstream text;
    for (std::size_t index = 0; index < threads.size(); ++index) {
        const Thread& thread = threads[index];
        text << (index > 0 ? ", " : "") << thread.name << ' ' << thread.wakeUps;
        if (thread.began || thread.ended) {
            text << (thread.began ? " (began)" : " (ended)");
        }
    }
    return text.str();
}

IdleWakeups measureIdleWakeups(std::chrono::milliseconds interval, std::chrono::milliseconds settle)
{
    IdleWakeups result;
    // Created on the calling thread, so calls queued to it from the helper run there.
    QEventLoop loop;
    std::thread measuring([&] {
        // The kernel's thread id, which is what /proc/self/task uses for its entry names.
        const long self = ::gettid();
        std::this_thread::sleep_for(settle);
        const auto before = threadCounts(self);
        const double cpuBefore = othersCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(interval);
        const auto after = threadCounts(self);
        const double cpuAfter = othersCpuSeconds();
        // Uses the elapsed time rather than `interval`, since a sleep may overrun and the
        // per-minute rates divide by this.
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Each reading splits the process's time from the thread's a moment apart: no less than none.
        result.cpuSeconds = std::max(0.0, cpuAfter - cpuBefore);
        for (const auto& [id, counts] : after) {
            const auto earlier = before.find(id);
            const bool began = earlier == before.end();
            // A count going from 120 to 123 gives 3; a thread absent from the first snapshot with
            // a count of 4 gives 4.
            const long wakeUps = counts.voluntarySwitches - (began ? 0 : earlier->second.voluntarySwitches);
            if (began || wakeUps > 0) {
                result.threads.push_back(IdleWakeups::Thread{.name = counts.name, .wakeUps = wakeUps, .began = began});
            }
        }
        for (const auto& [id, counts] : before) {
            if (!after.contains(id)) {
                result.threads.push_back(IdleWakeups::Thread{.name = counts.name, .wakeUps = 1, .ended = true});
            }
        }
        for (const auto& thread : result.threads) {
            result.wakeUps += thread.wakeUps;
        }
        // Queued, so the quit runs inside the loop even if it is posted before exec() starts; a
        // direct quit that early would be lost and exec() would not return.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    measuring.join();
    return result;
}
