/*
 * Shrinks each inset separately by one amount, so 10 less 12 gives 0.
 */
#include "TarrowSurface/TarrowContentInsets.h"

#include <algorithm>

TarrowContentInsets TarrowContentInsets::reducingBy(double amount) const
{
    const auto reduced = [amount](double side) { return std::max(side - amount, 0.0); };
    return {reduced(top), reduced(bottom), reduced(leading), reduced(trailing)};
}
