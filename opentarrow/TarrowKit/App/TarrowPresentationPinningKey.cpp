/*
 * Creates one shared fallback broker on the first lookup and keeps it until exit.
 */
#include "TarrowKit/App/TarrowPresentationPinningKey.h"

#include "TarrowKit/App/TarrowPresentationPinning.h"

TarrowPresentationPinningKey::Value TarrowPresentationPinningKey::defaultValue()
{
    static const auto broker = TarrowPresentationPinning::make();
    return broker;
}
