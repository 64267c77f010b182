#pragma once

#include "TarrowKit/App/CoordinatorBox.h"

#include <memory>

class AppCoordinator;

// The runtime's weak hold on the panel shell, shared by its flows: empty until the runtime
// attaches, and answering no coordinator once the shell is gone, so that every step needing the
// shell is skipped then. Main thread only.
class AttachedShell {
public:
    void attach(std::shared_ptr<CoordinatorBox> box) { box_ = std::move(box); }

    // The shell's coordinator, or null before attachment and after the shell has gone.
    AppCoordinator* coordinator() const { return box_ ? box_->coordinator() : nullptr; }
    const std::shared_ptr<CoordinatorBox>& box() const { return box_; }

private:
    std::shared_ptr<CoordinatorBox> box_;
};
