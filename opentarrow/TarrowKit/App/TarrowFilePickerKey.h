#pragma once

#include <memory>

class TarrowFilePresenting;

// The file picker in a module's services. Without one registered, lookups share a picker that
// answers every request with none at once and shows nothing.
struct TarrowFilePickerKey {
    using Value = std::shared_ptr<TarrowFilePresenting>;
    static Value defaultValue();
};
