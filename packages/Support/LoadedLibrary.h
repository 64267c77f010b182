#pragma once

#include "Support/DynamicLibrary.h"

#include <mutex>
#include <optional>
#include <string>

// The functions of a library opened on need, found once for the whole process: `found` points at
// them, or is null with `failure` saying why. The library stays loaded.
template <typename Functions>
struct LoadedLibrary {
    // Fills a library's functions from it; false, with `failure` saying why, when one is missing.
    using FindAll = bool (*)(const DynamicLibrary& library, Functions& functions, std::string& failure);

    // Opens the library of that soname at the first call and fills `functions` through
    // `findAll`; every later call returns the same state. Thread-safe.
    static const LoadedLibrary& once(const char* soname, FindAll findAll)
    {
        static LoadedLibrary state;
        static std::once_flag opened;
        std::call_once(opened, [soname, findAll] {
            const std::optional<DynamicLibrary> library = DynamicLibrary::open(soname, state.failure);
            if (library && findAll(*library, state.functions, state.failure)) {
                state.found = &state.functions;
            }
        });
        return state;
    }

    Functions functions;
    const Functions* found = nullptr;
    std::string failure;
};
