/*
 * Applies a set of environment variables on construction, remembering what each held before, and
 * puts that state back on destruction. Overlapping instances must end in the reverse order of
 * their making, since each restores what it found.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Environment variables set for a while, then restored.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::string>& values)
    {
        for (const auto& [name, value] : values) {
            const char* previous = std::getenv(name.c_str());
            // The old value is copied before setenv, which may invalidate the pointer from getenv.
            // An empty optional marks a variable that was unset, as distinct from one set to an
            // empty string.
            saved_.emplace(name, previous ? std::optional<std::string>(previous) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    // A copy would restore the same variables a second time, perhaps over later changes.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};
