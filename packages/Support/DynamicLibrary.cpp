/*
 * Wraps dlopen and dlsym, handing the loader's own message back in failure.
 */
#include "Support/DynamicLibrary.h"

#include <dlfcn.h>

std::optional<DynamicLibrary> DynamicLibrary::open(const char* soname, std::string& failure)
{
    // RTLD_NOW resolves undefined functions here, so a missing one fails the open and not a later
    // call.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        failure = error != nullptr ? error : std::string(soname) + " cannot be loaded";
        return std::nullopt;
    }
    return DynamicLibrary(handle);
}

void* DynamicLibrary::symbol(const char* name, std::string& failure) const
{
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (found == nullptr) {
        // No message exists when the symbol is found but its address is null.
        const char* error = ::dlerror();
        failure = error != nullptr ? error : std::string("no function ") + name;
    }
    return found;
}
