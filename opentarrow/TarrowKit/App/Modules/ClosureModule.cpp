/*
 * Adapts a plain function to the module interface, calling it anew for every configuration and
 * caching nothing.
 */
#include "TarrowKit/App/Modules/ClosureModule.h"

#include "TarrowKit/App/TarrowConfiguration.h"

ClosureModule::ClosureModule(TarrowModuleDescriptor descriptor, Build build)
    : descriptor_(std::move(descriptor)), build_(std::move(build))
{
}

TarrowConfiguration ClosureModule::makeConfiguration()
{
    return build_();
}
