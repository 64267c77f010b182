#pragma once

#include "Support/Clock.h"

#include <optional>

// What the session's idle notifications say of the person's last input, where the keys
// themselves cannot be seen (a Wayland window has the focus). The session reports only two
// moments, for a short idle timeout: "idled", no input for `idleTimeout`, and "resumed", the
// first input after that. Between a resumed and the next idled the last input lies within
// `idleTimeout` of now; after an idled it lies `idleTimeout` before it.
//
// The notifications do not tell keys from the pointer, and a program holding an idle
// inhibitor (a video playing) stops them altogether: the session then never idles, and input
// looks recent for as long as it is held. So input counts as recent only while the activity
// that the last resumed began is younger than `freshActivity`; a longer stretch without a
// pause of `idleTimeout` cannot be told from an inhibitor. Times are on the clock the
// clipboard's announcement times use. Main thread only.
class InputActivity {
public:
    static constexpr Clock::Duration idleTimeout = std::chrono::seconds(1);
    static constexpr Clock::Duration freshActivity = std::chrono::seconds(20);

    explicit InputActivity(const Clock& clock);

    // The session reports no input for `idleTimeout`.
    void idled();
    // The session reports input after having idled.
    void resumed();

    // Whether the session reported input within `idleTimeout` before now, in activity that
    // began no more than `freshActivity` ago. False until the session has idled once: until
    // then nothing is known.
    bool inputIsRecent() const;
    // Seconds since the last input the session reported (the resumed that began the current
    // activity, or `idleTimeout` before the last idled); nullopt while nothing is known.
    std::optional<double> secondsSinceLastInput() const;

private:
    enum class Phase { unknown, idle, active };

    const Clock& clock_;
    Phase phase_ = Phase::unknown;
    // The resumed that began the current activity, or the input an idled dates.
    Clock::Instant lastInput_{};
};
