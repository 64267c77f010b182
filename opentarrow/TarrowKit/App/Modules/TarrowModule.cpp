/*
 * Supplies the default switch-away hook, which ignores its token and suspends once.
 */
#include "TarrowKit/App/Modules/TarrowModule.h"

#include "Support/EventLoopTurn.h"
#include "TarrowKit/App/TarrowConfiguration.h"

QCoro::Task<> TarrowModule::prepareForSwitchAway(CancellationToken)
{
    co_await EventLoopTurn{};
}
