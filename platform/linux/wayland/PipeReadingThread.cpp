/*
 * Reads many pipes on one thread and hands each result to the main thread. read() queues a Job
 * under the mutex and wakes the thread; run() moves queued jobs into a list of its own, polls
 * their pipes beside the waker's eventfd, and lets readAvailable gather the bytes. A job is over
 * once its outcome is set, and run() then passes that outcome to Read::finish. The Read is where
 * the two threads meet: it keeps the outcome until whenRead asks, or the callback until the
 * outcome comes.
 */
#include "linux/wayland/PipeReadingThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

// The eventfd that wakes the reading thread; closed once neither it nor any read needs it.
struct PipeReadingThread::Waker {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Waker()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    void wake() const
    {
        const std::uint64_t one = 1;
        // Adds to the eventfd's counter, so wakes that come before the thread drains it merge into
        // one and none is lost.
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    }
};

struct PipeReadingThread::Job {
    int fd = -1;
    ClipboardReadLimits limits;
    std::shared_ptr<Read> read;
    // What was read, in pieces: a piece is never moved once written, so each byte is written
    // once as it comes and once more as the pieces are put together after the owner is done.
    std::vector<std::string> pieces;
    std::size_t length = 0;
    Clock::Instant readDeadline;
    Clock::Instant replyDeadline;
    // How the read ended, once it did.
    std::optional<ClipboardRead> outcome;

    // Setting the outcome is what takes the job out of run()'s list; the descriptor is closed
    // here, before the result is handed over.
    void end(ClipboardRead read)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        outcome = std::move(read);
    }
};

namespace {

// The most read in one call: the capacity the clipboard asks for its pipes; also the size of
// each piece a read is kept in.
constexpr std::size_t pipeReadLength = 1024 * 1024;

std::string joined(std::vector<std::string>& pieces, std::size_t length)
{
    // A copy that fitted one piece is moved out without copying its bytes.
    if (pieces.size() == 1) {
        return std::move(pieces.front());
    }
    std::string bytes;
    bytes.reserve(length);
    for (auto& piece : pieces) {
        bytes += piece;
        // Frees each piece as soon as it is appended; clear() would keep its capacity, and a large
        // copy would stay in memory twice until the end.
        std::string().swap(piece);
    }
    return bytes;
}

} // namespace

void PipeReadingThread::Read::whenRead(std::function<void(ClipboardRead)> finished)
{
    // whenRead and finish take the same mutex, so whichever comes second finds what the other left
    // and delivers it.
    std::unique_lock lock(mutex_);
    if (outcome_) {
        auto read = std::move(*outcome_);
        outcome_.reset();
        // Unlocked first, so the callback runs without the mutex held.
        lock.unlock();
        finished(std::move(read));
        return;
    }
    finished_ = std::move(finished);
}

void PipeReadingThread::Read::abandon()
{
    // Only the first call wakes the thread; run() sees the flag on its next pass and closes the
    // pipe.
    if (!abandoned_.exchange(true)) {
        waker_->wake();
    }
}

void PipeReadingThread::Read::finish(ClipboardRead read)
{
    const std::lock_guard lock(mutex_);
    if (!finished_) {
        outcome_ = std::move(read);
        return;
    }
    // The main thread's: the event loop runs it, whatever became of the clipboard meanwhile.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [finished = std::move(finished_), read = std::move(read)]() mutable { finished(std::move(read)); },
        Qt::QueuedConnection);
    finished_ = nullptr;
}

PipeReadingThread::PipeReadingThread(Clock& clock) : clock_(clock), waker_(std::make_shared<Waker>())
{
    thread_ = std::thread([this] { run(); });
}

PipeReadingThread::~PipeReadingThread()
{
    {
        const std::lock_guard lock(mutex_);
        // Set before the wake, so the pass that the wake causes already sees it.
        stopping_ = true;
    }
    waker_->wake();
    thread_.join();
}

std::shared_ptr<PipeReadingThread::Read> PipeReadingThread::read(int fd, ClipboardReadLimits limits)
{
    auto read = std::make_shared<Read>(waker_);
    const auto now = clock_.now();
    auto job = std::make_shared<Job>(Job{.fd = fd,
                                         .limits = limits,
                                         .read = read,
                                         .pieces = {},
                                         .length = 0,
                                         .readDeadline = now + limits.read,
                                         .replyDeadline = now + limits.reply,
                                         .outcome = std::nullopt});
    {
        const std::lock_guard lock(mutex_);
        // The thread may have taken its last look at added_, so a job queued now might never end;
        // it is ended here instead and its descriptor closed.
        if (stopping_) {
            job->end(ClipboardRead{});
            read->finish(std::move(*job->outcome));
            return read;
        }
        added_.push_back(std::move(job));
    }
    waker_->wake();
    return read;
}

bool PipeReadingThread::readAvailable(Job& job, std::vector<char>& buffer)
{
    while (true) {
        // Never asks for more than the limit leaves. As a job ends on reaching its limit, this
        // stays above zero for any limit above zero, and a count of 0 means end of file.
        const auto wanted = std::min(buffer.size(), job.limits.bytes - job.length);
        const auto count = ::read(job.fd, buffer.data(), wanted);
        if (count > 0) {
            const auto read = static_cast<std::size_t>(count);
            if (job.pieces.empty() || job.pieces.back().size() + read > job.pieces.back().capacity()) {
                // The first piece is sized to the first read, so a short copy takes little memory;
                // later ones reserve 1 MiB. With reads of 4,096 and then 65,536 bytes, the second
                // does not fit the first piece and opens a 1 MiB one, which the following reads
                // fill.
                job.pieces.emplace_back().reserve(std::max(read, job.length == 0 ? read : pipeReadLength));
            }
            job.pieces.back().append(buffer.data(), read);
            job.length += read;
            // Reaching the limit already counts as too large: with a limit of 100, a copy of 99
            // bytes can still succeed and one of 100 cannot.
            if (job.length >= job.limits.bytes) {
                // Cut a byte past what any reader takes: it keeps nothing.
                job.end(ClipboardRead{.bytes = std::nullopt, .tooLarge = true});
                return true;
            }
            continue;
        }
        if (count == 0) {
            // An owner that closes the pipe without writing refuses.
            job.end(job.length == 0 ? ClipboardRead{}
                                    : ClipboardRead::of(joined(job.pieces, job.length), job.limits.bytes));
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        // The pipe is empty but still open, so the job goes on. Other errors end it and drop what
        // was read.
        if (errno == EAGAIN) {
            return false;
        }
        job.end(ClipboardRead{});
        return true;
    }
}

void PipeReadingThread::run()
{
    std::vector<std::shared_ptr<Job>> jobs;
    std::vector<pollfd> descriptors;
    // One buffer serves all jobs, as readAvailable copies the bytes into the job's pieces before
    // it reads again.
    std::vector<char> buffer(pipeReadLength);
    while (true) {
        bool stopping = false;
        {
            // Jobs and the stop flag are taken under one lock: a job queued before the stop is
            // ended by this pass, and read() turns away later ones.
            const std::lock_guard lock(mutex_);
            std::move(added_.begin(), added_.end(), std::back_inserter(jobs));
            added_.clear();
            stopping = stopping_;
        }
        const auto now = clock_.now();
        for (auto& job : jobs) {
            if (job->outcome) {
                continue;
            }
            if (stopping || job->read->abandoned()) {
                job->end(ClipboardRead{});
            } else if (now >= job->readDeadline || now >= job->replyDeadline) {
                // What came while this thread was held up (a busy machine) still counts.
                const auto before = job->length;
                if (readAvailable(*job, buffer)) {
                    continue;
                }
                // The overall deadline ends the read even if bytes just came; the reply deadline
                // does so only if none did. With `read` 10 s and `reply` 1 s, bytes found at 3 s
                // move the reply deadline to 4 s, but at 10 s the read is over.
                if (now >= job->readDeadline || job->length == before) {
                    job->end(ClipboardRead{});
                } else {
                    job->replyDeadline = now + job->limits.reply;
                }
            }
        }
        // Moves the ended jobs behind the running ones, so they can be finished and erased as one
        // range.
        const auto ended =
            std::stable_partition(jobs.begin(), jobs.end(), [](const auto& job) { return !job->outcome.has_value(); });
        for (auto job = ended; job != jobs.end(); ++job) {
            (*job)->read->finish(std::move(*(*job)->outcome));
        }
        jobs.erase(ended, jobs.end());
        if (stopping) {
            return;
        }

        // Slot 0 is the waker and slot i belongs to jobs[i - 1]; jobs must not change between here
        // and the loop that reads the results.
        descriptors.assign(1, pollfd{.fd = waker_->fd, .events = POLLIN, .revents = 0});
        auto wakeAt = std::optional<Clock::Instant>();
        for (const auto& job : jobs) {
            descriptors.push_back(pollfd{.fd = job->fd, .events = POLLIN, .revents = 0});
            const auto deadline = std::min(job->readDeadline, job->replyDeadline);
            wakeAt = wakeAt ? std::min(*wakeAt, deadline) : deadline;
        }
        // With no job there is no deadline, and poll waits until the waker is signalled.
        int timeout = -1;
        if (wakeAt) {
            // Rounded up, since 0.4 ms cut to 0 would make poll return at once, again and again,
            // until the deadline. A deadline already past gives 0, and one over 60 s away is
            // simply worked out again after 60 s.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - clock_.now()).count();
            timeout = int(std::clamp<long long>(left, 0, 60'000));
        }
        if (::poll(descriptors.data(), descriptors.size(), timeout) < 0 && errno != EINTR) {
            continue;
        }
        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count = 0;
            // Resets the counter to zero; otherwise poll would keep returning at once.
            [[maybe_unused]] const auto taken = ::read(waker_->fd, &count, sizeof count);
        }
        for (std::size_t index = 1; index < descriptors.size(); ++index) {
            auto& job = *jobs[index - 1];
            // Any event counts, not just POLLIN: a writer that closes an empty pipe may show only
            // as POLLHUP, and the read then finds the end of file.
            if (descriptors[index].revents == 0 || job.outcome) {
                continue;
            }
            const auto before = job.length;
            if (!readAvailable(job, buffer) && job.length > before) {
                // The owner answered: it has `reply` again for its next piece.
                job.replyDeadline = clock_.now() + job.limits.reply;
            }
        }
    }
}
