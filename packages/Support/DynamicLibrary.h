#pragma once

#include <optional>
#include <string>

// A shared library loaded while the program runs, when first needed, rather than when the
// program starts; kept loaded for the rest of the process. Its symbols are found only through
// it. Thread-safe.
class DynamicLibrary {
public:
    // The library of that file name (its soname), or nullopt with `failure` saying why.
    static std::optional<DynamicLibrary> open(const char* soname, std::string& failure);

    // Points `function` at the library's function of that name; false, with `failure` saying
    // why, when the library has none.
    template <typename Function>
    bool find(const char* name, Function& function, std::string& failure) const
    {
        function = reinterpret_cast<Function>(symbol(name, failure));
        return function != nullptr;
    }

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* symbol(const char* name, std::string& failure) const;

    void* handle_;
};
