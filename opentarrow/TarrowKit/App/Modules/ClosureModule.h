#pragma once

#include "TarrowKit/App/Modules/TarrowModule.h"

#include <functional>

// A module whose configuration comes from a function; its other hooks do nothing.
class ClosureModule final : public TarrowModule {
public:
    using Build = std::function<TarrowConfiguration()>;

    ClosureModule(TarrowModuleDescriptor descriptor, Build build);

    const TarrowModuleDescriptor& descriptor() const override { return descriptor_; }
    TarrowConfiguration makeConfiguration() override;

private:
    TarrowModuleDescriptor descriptor_;
    Build build_;
};
