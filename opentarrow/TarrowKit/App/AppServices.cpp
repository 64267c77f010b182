/*
 * The function-local static is built on the first call, and later calls return that same instance.
 */
#include "TarrowKit/App/AppServices.h"

const std::shared_ptr<AppServices>& AppServices::environmentDefault()
{
    static const auto services = std::make_shared<AppServices>();
    return services;
}
