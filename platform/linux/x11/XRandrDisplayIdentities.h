#pragma once

#include "TarrowKit/System/TarrowDisplayIdentities.h"
#include "linux/x11/EdidBaseBlock.h"
#include "linux/x11/XcbConnection.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>

// Display identities from the X server's RandR extension. A screen's display id is the name
// atom of the RandR monitor named like the screen (Qt names each screen after its monitor);
// the monitor's first output is the connector it shows on, and a monitor made by hand may have
// none. The identifier is a name-based (version 5) UUID of the output's EDID base block under
// our own namespace, so it stays the same across restarts and connectors; monitors of the same
// model without serial numbers therefore look alike. A display that sends no EDID (virtual
// machines, remote sessions, some adapters) is known by its connector's name instead, or by
// the monitor's name when it has no output, under a namespace of its own, so the two kinds of
// identifier never meet. Built-in displays are the outputs of a laptop panel (eDP, LVDS, DSI).
// Each answer asks the server afresh. Main thread only.
class XRandrDisplayIdentities final : public TarrowDisplayIdentities {
public:
    // The namespace the identifiers are made under.
    static constexpr QUuid identifierNamespace{0x38202905, 0x2ec8, 0x44c1, 0x94, 0xf7, 0x9b,
                                               0x91,       0xff,   0xc5,   0x05, 0x7c};
    // The namespace of the identifiers made from connector names.
    static constexpr QUuid connectorNamespace{0x6c1d0b7e, 0x5a43, 0x4f6e, 0xb2, 0x1c, 0x3e,
                                              0x8a,       0x47,   0xd0,   0x92, 0x5b};

    // The connection must outlive this object.
    explicit XRandrDisplayIdentities(XcbConnection& connection);

    std::optional<std::uint32_t> displayID(const TarrowScreen& screen) const override;
    std::optional<std::string> uuid(std::uint32_t displayID) const override;
    bool isBuiltIn(std::uint32_t displayID) const override;
    std::string name(std::uint32_t displayID) const override;
    // The RandR output the display shows on; none for a monitor without outputs.
    std::optional<std::uint32_t> output(std::uint32_t displayID) const;

private:
    struct Monitor {
        std::optional<std::uint32_t> output;
    };

    std::optional<Monitor> monitorNamed(xcb_atom_t name) const;
    std::optional<std::string> atomName(xcb_atom_t atom) const;
    std::optional<EdidBaseBlock> edidOf(std::uint32_t output) const;
    std::optional<std::string> outputName(std::uint32_t output) const;

    XcbConnection& connection_;
    // Monitors came with RandR 1.5; without them no screen has a display id.
    bool hasMonitors_ = false;
};
