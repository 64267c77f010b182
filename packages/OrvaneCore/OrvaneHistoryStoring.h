#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneHistoryLoadResult.h"
#include "Support/Uuid.h"

#include <qcoro/qcorotask.h>

// The history store. Every operation may fail with an exception; each applies the
// retention policy as its description says.
class OrvaneHistoryStoring {
public:
    virtual ~OrvaneHistoryStoring() = default;

    // Prunes, reads every remaining item, moves aside and counts what cannot be read.
    virtual QCoro::Task<OrvaneHistoryLoadResult> load() = 0;
    // Stores the item in place of any stored copy with the same id, then prunes.
    virtual QCoro::Task<> save(OrvaneHistoryItem item) = 0;
    // Deletes the stored item; an id that is not stored is no error.
    virtual QCoro::Task<> remove(Uuid id) = 0;
    // Deletes everything (what was moved aside too) and leaves an empty, usable store.
    virtual QCoro::Task<> removeAll() = 0;
};
