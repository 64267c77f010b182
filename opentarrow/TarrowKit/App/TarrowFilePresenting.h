#pragma once

#include "Support/CancellationToken.h"
#include "TarrowKit/App/TarrowFileSelection.h"
#include "TarrowKit/App/TarrowOpenOptions.h"
#include "TarrowKit/App/TarrowSaveOptions.h"

#include <qcoro/qcorotask.h>

#include <optional>

// Asks the person for files to open or a place to save. Every outcome but a choice (a
// cancelled dialog, a cancelled caller, a request while a dialog is up) is none. Main thread.
class TarrowFilePresenting {
public:
    using Result = std::optional<TarrowFileSelection>;

    virtual ~TarrowFilePresenting() = default;

    virtual QCoro::Task<Result> open(TarrowOpenOptions options, CancellationToken token) = 0;
    virtual QCoro::Task<Result> save(TarrowSaveOptions options, CancellationToken token) = 0;

    // With the default options.
    QCoro::Task<Result> open(CancellationToken token = {}) { return open(TarrowOpenOptions{}, std::move(token)); }
    QCoro::Task<Result> save(CancellationToken token = {}) { return save(TarrowSaveOptions{}, std::move(token)); }
};
