#pragma once

#include <memory>

class TarrowPresentationPinning;

// The pinning broker in a module's services. Without one registered, lookups share a broker of
// their own whose pins change nothing on screen.
struct TarrowPresentationPinningKey {
    using Value = std::shared_ptr<TarrowPresentationPinning>;
    static Value defaultValue();
};
