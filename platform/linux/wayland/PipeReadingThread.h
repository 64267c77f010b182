#pragma once

#include "linux/ClipboardRead.h"
#include "linux/ClipboardReadLimits.h"
#include "Support/Clock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Reads the pipes that owners of copies answer in, on a thread of its own, as fast as each owner
// writes, whatever the main thread is doing: an owner that writes a large copy in one call (Qt's
// applications do) is held up only by the pipe's pace, not by this process's event loop. Each
// read ends at its end of file, when the owner leaves an answer `reply` late, after `read` in
// all, or at `bytes` (keeping nothing, only that the copy was too large), and its pipe is closed
// at once. What it read is handed to the main thread whole.
class PipeReadingThread {
public:
    class Read;

    explicit PipeReadingThread(Clock& clock);
    // Ends every read under way; each still hands over that nothing was read.
    ~PipeReadingThread();
    PipeReadingThread(const PipeReadingThread&) = delete;
    PipeReadingThread& operator=(const PipeReadingThread&) = delete;

    // Starts reading `fd`, a non-blocking read end it closes once the read ends. Any thread.
    std::shared_ptr<Read> read(int fd, ClipboardReadLimits limits);

private:
    struct Job;
    struct Waker;

    void run();
    // Reads what `job`'s pipe holds now, through `buffer`; true once its read ended.
    static bool readAvailable(Job& job, std::vector<char>& buffer);

    Clock& clock_;
    std::shared_ptr<Waker> waker_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Job>> added_;
    bool stopping_ = false;
    std::thread thread_;
};

// One pipe's read. Main thread only, but for what the reading thread does with it.
class PipeReadingThread::Read {
public:
    explicit Read(std::shared_ptr<Waker> waker) : waker_(std::move(waker)) {}

    // Calls `finished` on the main thread with what was read, once the read ended (from the event
    // loop, or at once when it already had).
    void whenRead(std::function<void(ClipboardRead)> finished);
    // Ends the read at once: nothing of it is wanted any more. Any thread.
    void abandon();
    bool abandoned() const { return abandoned_; }

    // The reading thread's: the read ended with `read`.
    void finish(ClipboardRead read);

private:
    std::shared_ptr<Waker> waker_;
    std::atomic<bool> abandoned_ = false;
    std::mutex mutex_;
    std::optional<ClipboardRead> outcome_;
    std::function<void(ClipboardRead)> finished_;
};
