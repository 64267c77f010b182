#include "linux/BootTimeClock.h"

#include "Support/Wakeup.h"

#include <QSocketNotifier>

#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

timespec toTimespec(Clock::Instant instant)
{
    const auto count = instant.sinceStart.count();
    return timespec{static_cast<time_t>(count / 1'000'000'000), static_cast<long>(count % 1'000'000'000)};
}

class TimerDescriptor {
public:
    explicit TimerDescriptor(Clock::Instant deadline) : fd_(timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (fd_ < 0) {
            throw std::runtime_error("timerfd_create failed");
        }
        itimerspec timerValue{};
        timerValue.it_value = toTimespec(deadline);
        if (timerValue.it_value.tv_sec == 0 && timerValue.it_value.tv_nsec == 0) {
            timerValue.it_value.tv_nsec = 1; // an all-zero value would disarm the timer
        }
        if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &timerValue, nullptr) != 0) {
            ::close(fd_);
            throw std::runtime_error("timerfd_settime failed");
        }
    }
    TimerDescriptor(const TimerDescriptor&) = delete;
    TimerDescriptor& operator=(const TimerDescriptor&) = delete;
    ~TimerDescriptor() { ::close(fd_); }

    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

Clock::Instant BootTimeClock::now() const
{
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return Instant{std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)};
}

QCoro::Task<> BootTimeClock::sleepUntil(Instant deadline, CancellationToken token)
{
    token.throwIfCancelled();
    if (deadline <= now()) {
        co_return;
    }
    TimerDescriptor timer(deadline);
    QSocketNotifier notifier(timer.fd(), QSocketNotifier::Read);
    auto wakeup = Wakeup::make();
    QObject::connect(&notifier, &QSocketNotifier::activated, [wakeup] { wakeup->resume(); });
    auto registration = token.onCancel([wakeup] { wakeup->cancel(); });
    co_await wakeup->wait();
}
