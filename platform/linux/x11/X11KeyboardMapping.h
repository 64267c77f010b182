#pragma once

#include "TarrowKit/System/TarrowKeyboardMapping.h"
#include "linux/x11/XcbConnection.h"

#include <cstdint>
#include <vector>

// The keyboard mapping of the X server: each keycode's keysyms from the core keyboard mapping,
// read at construction and again whenever the server announces a new mapping (a layout
// switch in the settings, setxkbmap); keysym texts from xkbcommon. Main thread only.
class X11KeyboardMapping final : public TarrowKeyboardMapping {
public:
    // The connection must outlive this object.
    explicit X11KeyboardMapping(XcbConnection& connection);

    std::vector<std::uint32_t> groupBaseKeysyms(std::uint32_t scanCode) const override;
    std::string text(std::uint32_t keysym) const override;

    // Every keycode that types `keysym` at either level of either of the first two groups.
    std::vector<std::uint8_t> keycodesProducing(std::uint32_t keysym) const;

    // Reads the server's mapping again. The mapping does so by itself when the server
    // announces a change; a reader that hears the same announcement calls this first, since
    // subscribers hear it in no set order.
    void reload();

private:
    XcbConnection& connection_;
    std::uint8_t firstKeycode_ = 0;
    std::uint8_t keysymsPerKeycode_ = 0;
    std::vector<std::uint32_t> keysyms_;
    XcbConnection::Subscription subscription_;
};
