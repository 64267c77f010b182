#pragma once

#include <cstdlib>

// How a monitor recognises a double copy: the longest time between the two copies and
// the period at which it looks at the clipboard, both in seconds and above zero.
class DoubleCopyConfiguration {
public:
    // Aborts on a value of zero or less: callers clamp what the person chose.
    DoubleCopyConfiguration(double doubleCopyThreshold, double pollingInterval)
        : doubleCopyThreshold_(doubleCopyThreshold), pollingInterval_(pollingInterval)
    {
        if (!(doubleCopyThreshold > 0) || !(pollingInterval > 0)) {
            std::abort();
        }
    }

    static DoubleCopyConfiguration standard() { return DoubleCopyConfiguration(0.3, 0.05); }

    double doubleCopyThreshold() const { return doubleCopyThreshold_; }
    double pollingInterval() const { return pollingInterval_; }

    bool operator==(const DoubleCopyConfiguration&) const = default;

private:
    double doubleCopyThreshold_;
    double pollingInterval_;
};
