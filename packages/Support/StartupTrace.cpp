#include "Support/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The trace file, opened at the first note; null when no trace is asked for.
std::FILE* traceFile()
{
    static std::FILE* const file = [] {
        const char* path = std::getenv("ORVANE_STARTUP_TRACE");
        return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

} // namespace

void StartupTrace::mark(std::string_view name)
{
    write("mark", name);
}

StartupTrace::Step::Step(std::string_view name) : name_(name)
{
    write("begin", name_);
}

StartupTrace::Step::~Step()
{
    write("end", name_);
}

void StartupTrace::write(std::string_view kind, std::string_view name)
{
    std::FILE* file = traceFile();
    if (file == nullptr) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    std::fprintf(file, "%lld %.*s %.*s\n", nanoseconds, static_cast<int>(kind.size()), kind.data(),
                 static_cast<int>(name.size()), name.data());
    // Written at once: the timing reads the file while the application runs on.
    std::fflush(file);
}
