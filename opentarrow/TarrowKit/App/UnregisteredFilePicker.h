#pragma once

#include "TarrowKit/App/TarrowFilePresenting.h"

// The picker of services that have none registered: every request answers none at once and
// shows nothing.
class UnregisteredFilePicker final : public TarrowFilePresenting {
public:
    using TarrowFilePresenting::open;
    using TarrowFilePresenting::save;

    QCoro::Task<Result> open(TarrowOpenOptions, CancellationToken) override { co_return std::nullopt; }
    QCoro::Task<Result> save(TarrowSaveOptions, CancellationToken) override { co_return std::nullopt; }
};
