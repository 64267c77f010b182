#pragma once

#include <string_view>

// When the steps of a start happen, for the start-up timing in bench/: with the environment
// variable ORVANE_STARTUP_TRACE naming a file, every note appends a line
// "<CLOCK_MONOTONIC nanoseconds> <begin|end|mark> <name>" to it; without the variable every
// note does nothing. Any thread.
class StartupTrace {
public:
    StartupTrace() = delete;

    // One moment of the start.
    static void mark(std::string_view name);

    // One step of the start, from its construction to its end.
    class Step {
    public:
        explicit Step(std::string_view name);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        std::string_view name_;
    };

private:
    static void write(std::string_view kind, std::string_view name);
};
