#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The keyboard's layout as the shortcut model needs it: what each physical key is in every
// layout group, and the text a keysym types. One per process, installed at start (a later
// install replaces it); the installer keeps it alive. Main thread only.
class TarrowKeyboardMapping {
public:
    TarrowKeyboardMapping() = default;
    TarrowKeyboardMapping(const TarrowKeyboardMapping&) = delete;
    TarrowKeyboardMapping& operator=(const TarrowKeyboardMapping&) = delete;
    virtual ~TarrowKeyboardMapping() = default;

    // The first-level keysym of the physical key `scanCode` in each layout group, in group
    // order; empty for a key the keyboard does not have.
    virtual std::vector<std::uint32_t> groupBaseKeysyms(std::uint32_t scanCode) const = 0;
    // The UTF-8 text `keysym` types; empty when it types none.
    virtual std::string text(std::uint32_t keysym) const = 0;

    static void install(TarrowKeyboardMapping& mapping);
    // The installed mapping; using it before any install is a wiring error and ends the process.
    static TarrowKeyboardMapping& installed();
};
