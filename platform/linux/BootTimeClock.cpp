/*
 * Serves every sleep from one kernel timer on the boot-time clock. A sleep files its wakeup by
 * deadline and the timer is set for the earliest; when it fires, the event loop's notifier resumes
 * whatever is due and the timer is set again for the next. A cancelled sleep takes its own entry
 * out.
 */
#include "linux/BootTimeClock.h"

#include "Support/CancellationError.h"
#include "Support/Wakeup.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <map>
#include <stdexcept>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

timespec toTimespec(Clock::Instant instant)
{
    const auto count = instant.sinceStart.count();
    // Splits nanoseconds into whole seconds and the rest: 1'500'000'000 becomes 1 s and
    // 500'000'000 ns.
    return timespec{static_cast<time_t>(count / 1'000'000'000), static_cast<long>(count % 1'000'000'000)};
}

Clock::Instant bootTimeNow()
{
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return Clock::Instant{std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)};
}

} // namespace

// The waiting sleeps by deadline, and the one timerfd armed for the first of them.
class BootTimeClock::Sleepers {
public:
    Sleepers() : fd_(timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (fd_ < 0) {
            throw std::runtime_error("timerfd_create failed");
        }
    }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;
    ~Sleepers()
    {
        // The notifier goes first, so it never watches a closed descriptor.
        notifier_.reset();
        ::close(fd_);
    }

    void add(Instant deadline, const std::shared_ptr<Wakeup>& wakeup)
    {
        if (!notifier_) {
            // Made at the first sleep, when the event loop's thread exists.
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { wakeDue(); });
        }
        // Only a new earliest deadline moves the timer. With 5 s waiting, adding 8 s leaves it
        // alone and adding 3 s sets it again.
        const bool first = waiting_.empty() || deadline < waiting_.begin()->first;
        waiting_.emplace(deadline, wakeup);
        if (first) {
            arm();
        }
    }

    // A cancelled sleep leaves; the timer may still fire for it, and then finds nothing due.
    void remove(Instant deadline, const std::shared_ptr<Wakeup>& wakeup)
    {
        // Several sleeps can share a deadline, so the wakeup's identity picks the entry.
        auto [begin, end] = waiting_.equal_range(deadline);
        for (auto entry = begin; entry != end; ++entry) {
            if (entry->second == wakeup) {
                waiting_.erase(entry);
                return;
            }
        }
    }

private:
    void wakeDue()
    {
        std::uint64_t expirations = 0;
        // Reading clears the expiration; left unread, the descriptor would stay readable and the
        // notifier would keep firing. The count is not needed, since what is due is judged by the
        // clock.
        [[maybe_unused]] const auto ignored = ::read(fd_, &expirations, sizeof expirations);
        const Instant current = bootTimeNow();
        while (!waiting_.empty() && waiting_.begin()->first <= current) {
            const std::shared_ptr<Wakeup> wakeup = waiting_.begin()->second;
            waiting_.erase(waiting_.begin());
            wakeup->resume();
        }
        // With nobody left waiting, this disarms the timer.
        arm();
    }

    void arm()
    {
        itimerspec value{};
        if (!waiting_.empty()) {
            value.it_value = toTimespec(waiting_.begin()->first);
            if (value.it_value.tv_sec == 0 && value.it_value.tv_nsec == 0) {
                value.it_value.tv_nsec = 1; // an all-zero value would disarm the timer
            }
        }
        // The time is absolute, so a deadline that has passed meanwhile fires at once.
        if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &value, nullptr) != 0) {
            throw std::runtime_error("timerfd_settime failed");
        }
    }

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::multimap<Instant, std::shared_ptr<Wakeup>> waiting_;
};

BootTimeClock::BootTimeClock() : sleepers_(std::make_shared<Sleepers>()) {}

BootTimeClock::~BootTimeClock() = default;

Clock::Instant BootTimeClock::now() const
{
    return bootTimeNow();
}

QCoro::Task<> BootTimeClock::sleepUntil(Instant deadline, CancellationToken token)
{
    token.throwIfCancelled();
    if (deadline <= now()) {
        co_return;
    }
    // Held by the coroutine itself, so the removal below works even after the clock is gone.
    const std::shared_ptr<Sleepers> sleepers = sleepers_;
    auto wakeup = Wakeup::make();
    sleepers->add(deadline, wakeup);
    auto registration = token.onCancel([wakeup] { wakeup->cancel(); });
    try {
        co_await wakeup->wait();
    } catch (const CancellationError&) {
        // A sleep that ends normally was already taken out by `wakeDue`.
        sleepers->remove(deadline, wakeup);
        throw;
    }
}
