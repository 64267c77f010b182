#pragma once

#include "Ports/DesktopCompositing.h"

// A desktop whose compositing a test switches on and off.
class FakeDesktopCompositing final : public DesktopCompositing {
public:
    bool compositing = false;

    bool isCompositing() const override { return compositing; }
};
